// Opening and closing of the console in one of its three modes.
#include <csignal>
#include <unistd.h>

#include "platform/backend.h"

namespace con {

namespace detail {
Mode mode = Mode::closed;
const Terminal* terminal = nullptr;

bool open_console(const Terminal& backend) {
  install_signal_handlers();
  // A reader that goes away (a pipe of frames into head, a record into a pipe) shows as a failed
  // write, which ends the run through its cleanup.
  std::signal(SIGPIPE, SIG_IGN);
  reset_input();
  reset_frames();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (!backend.open()) return false;
    terminal = &backend;
    mode = Mode::terminal;
    show_progress_with(backend.bottom_row);
  } else {
    mode = Mode::frames;
  }
  return true;
}

}  // namespace detail

void open_script(std::string input) {
  show_progress_with(nullptr);
  detail::stop_recording();
  detail::mode = detail::Mode::script;
  detail::script_input(std::move(input));
  detail::reset_frames();
  textbackground(black);
  textcolor(light_grey);
  clrscr();
}

std::string close() {
  show_progress_with(nullptr);
  std::string note;
  if (!detail::stop_recording()) note = detail::record_failure();
  if (detail::mode == detail::Mode::terminal) detail::terminal->close();
  detail::mode = detail::Mode::closed;
  detail::terminal = nullptr;
  return note;
}

void present() {
  if (detail::mode == detail::Mode::terminal) detail::terminal->present();
}

}  // namespace con
