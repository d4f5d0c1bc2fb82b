// Continuation menu (dis_cont).
//
// The continuation menu, shown after the first adjustment and after every constraint
// cycle.
//
// Purpose
//   Draws the window that offers to input one more geometric constraint (1) or to end the
//   adjustment (2), at columns 18 to 62, rows 9 to 16, yellow and light grey on red with the
//   option digits in white, and the empty reply field. The run driver reads the option there.
// Globals read
//   none
// Outputs
//   The screen; the reply field of 4 cells at (48, 15) in white on black, the cursor at (49, 15),
//   white text on black selected.
// Failure
//   None.
#include "console/console.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "quality/quality.h"

namespace geofit {

void dis_cont() {
  static constexpr PanelRow rows[] = {
      {con::yellow, "   ┌─────────────────────────────────────┐   "},
      {con::yellow, "   │ SELECT ONE OF THE FOLLOWING OPTIONS │   "},
      {con::yellow, "   └─────────────────────────────────────┘   "},
      {con::light_grey, "      ( ): Input additional constraints      "},
      {con::light_grey, "      ( ): Quit and return to main menu      "},
      {con::light_grey, nullptr},
      {con::yellow, "      Enter your option [1,2]:               "},
      {con::yellow, nullptr},
  };
  static constexpr PanelMark digits[] = {
      {25, 12, con::white, con::red, "1"},
      {25, 13, con::white, con::red, "2"},
  };
  draw_panel({18, 9, 45, con::red, rows, digits});
  open_field(48, 15, 4);
}

}  // namespace geofit
