// Code-not-found message (check_external_code).
//
// The code-not-found message of the fixed-point entry form.
//
// Purpose
//   Tells the user that the point code just typed belongs to no station of the network, waits
//   for one key and erases the message; the entry form then asks for the code again.
// Globals read
//   none
// Globals written
//   none; the screen, rows 17 to 21 at the place given (blank again afterwards)
// Failure
//   None.
#include "solution/solution.h"

namespace geofit {

void check_external_code(MessagePlace place) {
  static const char* const lines[2] = {
      " The code number you just entered does not correspond  ",
      "             at any point of this network.             "};
  form_message(lines, place);
}

}  // namespace geofit
