// WORKING box (work).
//
// The WORKING box, shown while the program computes; it stays until the message area is
// cleared or overwritten. Leaves the colours yellow on red.
#include "console/console.h"
#include "platform/console.h"

namespace geofit {

void work() {
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(27, 11);
  con::cprintf("%27s", "");
  con::gotoxy(27, 12);
  con::cputs("    .....WORKING......     ");
  con::gotoxy(27, 13);
  con::cprintf("%27s", "");
}

}  // namespace geofit
