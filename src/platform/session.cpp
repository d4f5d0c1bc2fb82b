// Opening and closing of the console in one of its three modes.
#include <csignal>
#include <unistd.h>

#include "platform/backend.h"

namespace con {

namespace detail {
Mode mode = Mode::closed;
}

bool open() {
  detail::install_signal_handlers();
  // A reader that goes away (a pipe of frames into head, a record into a pipe) shows as a failed
  // write, which ends the run through its cleanup.
  std::signal(SIGPIPE, SIG_IGN);
  detail::reset_input();
  detail::reset_frames();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (!detail::terminal_open()) return false;
    detail::mode = detail::Mode::terminal;
    show_progress_with(detail::terminal_bottom_row);
  } else {
    detail::mode = detail::Mode::frames;
  }
  return true;
}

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
  if (detail::mode == detail::Mode::terminal) detail::terminal_close();
  detail::mode = detail::Mode::closed;
  return note;
}

void present() {
  if (detail::mode == detail::Mode::terminal) detail::terminal_present();
}

}  // namespace con
