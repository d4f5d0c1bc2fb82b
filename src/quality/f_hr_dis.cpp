// F_HR_DIS: the entry window of the constraint "fixed horizontal distance".
//
// Purpose
//   Draws the window (columns 10 to 71, rows 9 to 20) in which contest then reads two
//   station codes and the distance (m); its "Testing value:" row later receives the test
//   statistic.
// Globals read
//   none
// Outputs
//   The screen. Leaves black background and white text selected.
// Failure
//   None.
#include "quality/constraint.h"
#include "quality/quality.h"

namespace geofit {

void fix_hor_dis() { draw_entry_window(2); }

}  // namespace geofit
