// Clearing of the message area (cls_mes).
//
// Clears the message area (rows 6 to 23, columns 2 to 79) and parks the cursor; the
// title bar, the status header and the bottom bar stay.
#include "console/console.h"
#include "platform/console.h"

namespace geofit {

void cls_mes() {
  con::textbackground(con::black);
  for (int row = 6; row <= 23; ++row) {
    con::gotoxy(2, row);
    con::cprintf("%78s", "");
  }
  hide_cursor(24);
}

}  // namespace geofit
