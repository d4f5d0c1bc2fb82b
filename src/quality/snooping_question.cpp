// Data-snooping question (mes_dasn).
//
// The data-snooping question.
//
// Purpose
//   Clears the message area and asks in a one-line box whether data snooping is to be performed;
//   one word is read with echo in a black field and only its first character counts. Afterwards
//   the box is removed and the WORKING box is shown, since the adjustment goes on at once.
// Globals read
//   none
// Result
//   1 when the word begins with y or Y; 0 otherwise (n, N, and any other answer: the question is
//   not repeated, and the run driver knows only yes and no). The screen: rows 11 to 16 cleared
//   from column 15, the WORKING box, the cursor parked on row 24.
// Failure
//   End of input ends the run from inside the read (con::RunEnd).
#include <string>

#include "console/console.h"
#include "platform/console.h"
#include "quality/quality.h"

namespace geofit {

int16 mes_dasn() {
  cls_mes();
  draw_box({15, 11, {std::string(52, ' '), "  Do you want to perform DATA SNOOPING [y/n] :      ",
                     std::string(52, ' ')}});

  open_field(61, 12, 4);
  const std::string answer = con::read_word();
  const int16 yes = answer[0] == 'y' || answer[0] == 'Y' ? 1 : 0;

  con::textbackground(con::black);
  for (int row = 11; row <= 16; ++row) {
    con::gotoxy(15, row);
    con::cprintf("%55s", "");
  }
  work();
  hide_cursor(24);
  return yes;
}

}  // namespace geofit
