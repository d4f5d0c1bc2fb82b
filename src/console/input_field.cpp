// Input field (open_field).
//
// An input field of a dialog.
//
// Purpose
//   Blanks width cells in white on black at (col, row) and puts the cursor one column inside,
//   where the value is then typed with echo.
// Inputs
//   col, row  first cell of the field (1-based); width  number of cells
// Outputs
//   The screen and the cursor; white text on black stays selected.
// Failure
//   None.
#include "platform/console.h"
#include "console/console.h"

namespace geofit {

void open_field(int col, int row, int width) {
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::gotoxy(col, row);
  con::cprintf("%*s", width, "");
  con::gotoxy(col + 1, row);
}

}  // namespace geofit
