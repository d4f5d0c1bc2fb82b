// HOR_PLAN: the entry window of the constraint "two points on one horizontal plane".
//
// Purpose
//   Draws the window (columns 10 to 71, rows 9 to 20) in which contest then reads two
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

void hor_plan() { draw_entry_window(4); }

}  // namespace geofit
