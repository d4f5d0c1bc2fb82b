// FLAT: the entry window of the constraint "four points on one plane".
//
// Purpose
//   Draws the window (columns 10 to 71, rows 9 to 20) in which contest then reads four
//   station codes; its "Testing value:" row later receives the test statistic.
// Globals read
//   none
// Outputs
//   The screen. Leaves black background and white text selected.
// Failure
//   None.
#include "quality/constraint.h"
#include "quality/quality.h"

namespace geofit {

void flat() { draw_entry_window(1); }

}  // namespace geofit
