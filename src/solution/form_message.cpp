// Message of the entry form (form_message).
//
// A refusal of the fixed-point entry form, in the style of the code-not-found message.
//
// Purpose
//   Shows a box of five rows in white on red at rows 17 to 21 (a blank row, the three lines, a
//   blank row), 55 columns wide from column 15 or the texts centred in a wider place; parks the
//   cursor, waits for one key and erases the box with blanks in black on black. The caller then makes its field ready again.
// Inputs
//   lines  the first two texts, 55 characters each; the third asks for a key
//   place  column and width (at least 55) of the box
// Failure
//   None; end of input ends the run from inside the key read (con::RunEnd).
#include "console/console.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

void form_message(const char* const lines[2], MessagePlace place) {
  const int left = (place.width - 55) / 2;
  const char* const texts[5] = {"", lines[0], lines[1], "          Please press any key and try again           ", ""};
  con::textbackground(con::red);
  con::textcolor(con::white);
  for (int t = 0; t < 5; ++t) {
    con::gotoxy(place.column, 17 + t);
    con::cprintf("%*s%-*s", left, "", place.width - left, texts[t]);
  }
  hide_cursor(24);
  getcode();
  con::textbackground(con::black);
  con::textcolor(con::black);
  for (int row = 17; row <= 21; ++row) {
    con::gotoxy(place.column, row);
    con::cprintf("%*s", place.width, "");
  }
}

}  // namespace geofit
