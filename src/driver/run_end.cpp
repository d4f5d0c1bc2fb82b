// End of a run (show_completion, closing_sequence).
//
// show_completion and closing_sequence: the completion box, and the sequence that every end of a
// run goes through: cursor parked, black background, white text, screen cleared, the directory
// unlocked.
#include <cstdio>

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

int closing_sequence(int status, const std::vector<std::string>& notes) {
  con::last_snapshot();
  hide_cursor(24);
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::clrscr();
  con::present();
  const std::string record_note = con::close();
  con::unlock_directory();
  // After the terminal is restored, so that the line stays readable below the shell prompt.
  for (const std::string& note : notes) std::fprintf(stderr, "geofit3: %s\n", note.c_str());
  if (record_note.empty()) return status;
  std::fprintf(stderr, "geofit3: %s\n", record_note.c_str());
  return status == 0 ? 1 : status;  // a run whose record is lost did not do all it was asked
}

}  // namespace geofit
