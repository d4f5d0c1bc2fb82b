// Plain-text frames: when standard output is not a terminal, the screen is printed as text each
// time the program waits for input, so that a scripted run can be read and searched.
#include <cstdio>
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

void print_frame(bool unless_unchanged) {
  if (mode != Mode::frames && mode != Mode::script) return;
  std::string text = frame_text();
  if (unless_unchanged && text == last_frame) return;
  last_frame = text;
  if (mode == Mode::frames) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  } else {
    script_buffer += text;
  }
}

void reset_frames() {
  script_buffer.clear();
  last_frame.clear();
}

}  // namespace detail

void snapshot() { detail::print_frame(false); }

void last_snapshot() { detail::print_frame(true); }

const std::string& script_frames() { return script_buffer; }

}  // namespace con
