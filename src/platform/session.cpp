// Opening and closing of the console in one of its three modes.
#include <unistd.h>

#include "platform/backend.h"

namespace con {

namespace detail {
Mode mode = Mode::closed;
}

bool open() {
  detail::install_signal_handlers();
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

void close() {
  show_progress_with(nullptr);
  detail::stop_recording();
  if (detail::mode == detail::Mode::terminal) detail::terminal_close();
  detail::mode = detail::Mode::closed;
}

void present() {
  if (detail::mode == detail::Mode::terminal) detail::terminal_present();
}

}  // namespace con
