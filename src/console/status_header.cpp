// Status header (clear_message).
//
// Removes the name prompt and shows the status header with the project name and
// the caption of the reference frame; parks the cursor.
#include "console/console.h"
#include "state/globals.h"
#include "platform/console.h"

namespace geofit {

void clear_message() {
  con::textbackground(con::black);
  for (int row = 5; row <= 7; ++row) {
    con::gotoxy(9, row);
    con::cprintf("%64s", "");
  }
  con::textcolor(con::green);
  con::gotoxy(2, 2);
  con::cputs("PROJECT NAME:");
  con::textcolor(con::light_grey);
  con::cprintf(" %s ", projectname.c_str());
  con::textcolor(con::green);
  con::gotoxy(2, 3);
  con::cputs("DEFINITION OF THE REFERENCE FRAME:");
  hide_cursor(24);
}

}  // namespace geofit
