// Reference-frame option dialog (mes_ref).
//
// The option dialog of the reference frame.
//
// Purpose
//   Clears the message area and draws the box that asks how the reference frame (datum) is
//   defined: fixed coordinates, inner constraints or partial inner constraints, with the prompt
//   for the option. The reply field itself is read by constr3.
// Globals read
//   none
// Globals written
//   none; the screen, rows 11 to 19 of the message area. The colours are left white on red.
// Failure
//   None.
#include "console/console.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

void mes_ref() {
  cls_mes();
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(10, 11);
  con::cputs(" ┌──────────────────────────────────────────────────────────┐ ");
  con::gotoxy(10, 12);
  con::cputs(" │SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME│ ");
  con::gotoxy(10, 13);
  con::cputs(" └──────────────────────────────────────────────────────────┘ ");
  con::textcolor(con::light_grey);
  con::gotoxy(10, 14);
  con::cputs("               ( ):   Fixed coordinates                       ");
  con::gotoxy(10, 15);
  con::cputs("               ( ):   Inner constraints                       ");
  con::gotoxy(10, 16);
  con::cputs("               ( ):   Partial inner constraints               ");
  con::gotoxy(10, 17);
  con::cprintf("%62s", "");
  con::textcolor(con::yellow);
  con::gotoxy(10, 18);
  con::cputs("          Enter your option [1, 2 or 3]:                      ");
  con::gotoxy(10, 19);
  con::cprintf("%62s", "");
  con::textcolor(con::white);
  con::gotoxy(26, 14);
  con::cputs("1");
  con::gotoxy(26, 15);
  con::cputs("2");
  con::gotoxy(26, 16);
  con::cputs("3");
}

}  // namespace geofit
