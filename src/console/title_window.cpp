// Title window (display_message_window).
//
// The title bar, the project-name prompt box, the bottom bar and the name
// field. Leaves the cursor at (51,6), the start of the name field, light grey on black.
#include "console/console.h"
#include "platform/console.h"

namespace geofit {

void display_message_window() {
  con::textbackground(con::cyan);
  con::textcolor(con::black);
  con::gotoxy(1, 1);
  con::cprintf("%-80s", " Adjustment of a 3D local surveying network");
  con::textcolor(con::white);
  con::gotoxy(58, 1);
  con::cputs("        (SIMPLE MODEL)");

  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(9, 5);
  con::cprintf("%64s", "");
  con::gotoxy(9, 6);
  con::cputs(" Enter projectname (up to 8 letters):                           ");
  con::gotoxy(9, 7);
  con::cprintf("%64s", "");

  // The bottom bar stops one cell short of the corner, which a write never reaches.
  con::gotoxy(1, 25);
  con::cprintf("%36s%s%36s", "", "GEOFIT3", "");

  con::textbackground(con::black);
  con::textcolor(con::light_grey);
  con::gotoxy(50, 6);
  con::cprintf("%21s", "");
  con::gotoxy(51, 6);
}

}  // namespace geofit
