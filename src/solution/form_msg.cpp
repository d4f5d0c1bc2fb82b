// FORM_MSG: a refusal of the fixed-point entry form, in the style of the code-not-found message.
//
// Purpose
//   Shows a box of five rows in white on red at column 15, rows 17 to 21 (a blank row, the three
//   lines, a blank row), parks the cursor, waits for one key and erases the box with blanks in
//   black on black. The caller then makes its field ready again.
// Inputs
//   lines  the first two texts, 55 characters each; the third asks for a key
// Failure
//   None; end of input ends the run from inside the key read (con::RunEnd).
#include "console/console.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

void form_message(const char* const lines[2]) {
  con::textbackground(con::red);
  con::textcolor(con::white);
  con::gotoxy(15, 17);
  con::cprintf("%55s", "");
  con::gotoxy(15, 18);
  con::cputs(lines[0]);
  con::gotoxy(15, 19);
  con::cputs(lines[1]);
  con::gotoxy(15, 20);
  con::cputs("          Please press any key and try again           ");
  con::gotoxy(15, 21);
  con::cprintf("%55s", "");
  hide_cursor(24);
  getcode();
  con::textbackground(con::black);
  con::textcolor(con::black);
  for (int row = 17; row <= 21; ++row) {
    con::gotoxy(15, row);
    con::cprintf("%55s", "");
  }
}

}  // namespace geofit
