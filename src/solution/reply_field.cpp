// Reply field (read_reply).
//
// One integer reply field of the reference-frame dialogs.
//
// Purpose
//   Blanks a field of `width` cells at (col, row) in white on black, reads one integer ("%d",
//   with echo) from one column inside the field and parks the cursor on row 24.
// Inputs
//   col, row  first cell of the field (1-based column and row)
//   width     number of cells blanked
// Result
//   The value typed; text that is not an integer is blanked and read again by the console layer.
// Failure
//   End of input ends the run from inside the read (con::RunEnd).
#include "console/console.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

int16 read_reply(int col, int row, int width) {
  open_field(col, row, width);
  const int16 value = con::read_int();
  hide_cursor(24);
  return value;
}

}  // namespace geofit
