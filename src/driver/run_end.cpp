// End of a run (show_completion, closing_sequence).
//
// show_completion and closing_sequence: the completion box, and the sequence that every end of a
// run goes through: cursor parked, black background, white text, screen cleared.
#include "console/console.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {

void set_up_screen() {
  con::textbackground(con::black);
  con::textcolor(con::black);
  con::clrscr();
}

void show_completion() {
  cls_mes();
  draw_box({20, 11, {std::string(44, ' '),
                     "     ... PROGRAM HAS BEEN COMPLETED ...     ",
                     "    press any key to return to main menu    ",
                     std::string(44, ' ')}});
  hide_cursor(24);
  getcode();
}

int closing_sequence(int status) {
  con::last_snapshot();
  hide_cursor(24);
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::clrscr();
  con::present();
  con::close();
  return status;
}

}  // namespace geofit
