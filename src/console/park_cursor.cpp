// Parking of the cursor (hide_cursor).
//
// Parks the cursor inside a black patch at columns 74-78 of row hide_line, where it
// stays inconspicuous while the program waits or computes. Leaves the colours black on black.
// On a terminal the screen is brought up to date here, so that a WORKING box is seen at once.
#include "console/console.h"
#include "platform/console.h"

namespace geofit {

void hide_cursor(int16 hide_line) {
  con::textbackground(con::black);
  con::textcolor(con::black);
  con::gotoxy(74, hide_line);
  con::cputs("     ");
  con::gotoxy(76, hide_line);
  con::present();
}

}  // namespace geofit
