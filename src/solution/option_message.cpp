// Message of the option dialog (option_message).
//
// A refusal of the option dialog, in the style of the not-available message.
//
// Purpose
//   Shows three lines in white on red at (20, 6), (20, 7) and (20, 8), above the option dialog,
//   waits for one key and erases the lines with 53 blanks on black. The caller then shows the
//   option dialog again.
// Inputs
//   lines  the first two texts, 49 characters each; the third asks for a key
// Failure
//   None; end of input ends the run from inside the key read (con::RunEnd).
#include "console/console.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

void option_message(const char* const lines[2]) {
  con::textbackground(con::red);
  con::textcolor(con::white);
  con::gotoxy(20, 6);
  con::cputs(lines[0]);
  con::gotoxy(20, 7);
  con::cputs(lines[1]);
  con::gotoxy(20, 8);
  con::cputs(" Press any key to quit and select a new option   ");
  con::gotoxy(79, 25);
  getcode();
  con::textbackground(con::black);
  for (int row = 6; row <= 8; ++row) {
    con::gotoxy(20, row);
    con::cprintf("%53s", "");
  }
}

}  // namespace geofit
