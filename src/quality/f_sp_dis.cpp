// F_SP_DIS: the entry window of the constraint "fixed spatial distance".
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

void fix_spat_dis() { draw_entry_window(3); }

}  // namespace geofit
