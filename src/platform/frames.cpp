// Plain-text frames: when standard output is not a terminal, the screen is printed as text each
// time the program waits for input, so that a scripted run can be read and searched. A reader
// that goes away (a pipe into head) ends the run as an interrupt does, through the cleanup: the
// program ignores SIGPIPE in this mode and sees the failed write instead.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace con {
namespace {

std::string script_buffer;
std::string last_frame;  // the frame printed last, so that an unchanged screen is printed once

std::string frame_text() {
  std::string out;
  for (int row = 1; row <= rows; ++row) {
    std::string line = row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  out += std::string(columns, '=');
  out += '\n';
  return out;
}

}  // namespace

namespace detail {

bool print_frame(bool unless_unchanged) {
  if (mode != Mode::frames && mode != Mode::script) return true;
  std::string text = frame_text();
  if (unless_unchanged && text == last_frame) return true;
  last_frame = text;
  if (mode == Mode::script) {
    script_buffer += text;
    return true;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}

void reset_frames() {
  script_buffer.clear();
  last_frame.clear();
}

}  // namespace detail

void snapshot() {
  if (detail::print_frame(false)) return;
  if (errno == EPIPE) throw RunEnd{broken_pipe_status};  // as quietly as the signal would end it
  throw RunEnd{1, "", std::string("standard output cannot be written: ") + std::strerror(errno)};
}

// The last frame goes where it can: the run is ending anyway.
void last_snapshot() { detail::print_frame(true); }

const std::string& script_frames() { return script_buffer; }

}  // namespace con
