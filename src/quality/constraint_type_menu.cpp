// Constraint-type menu (select_option_contest).
//
// The constraint-type menu.
//
// Purpose
//   Draws the window that lists the four types of geometric constraint with their code numbers,
//   at columns 5 to 76, rows 6 to 23, yellow and light grey on red with the digits in white, and
//   the empty reply field. contest reads the type code there.
// Globals read
//   none
// Outputs
//   The screen; the reply field of 4 cells at (48, 22) in white on black, the cursor at (49, 22),
//   white text on black selected.
// Failure
//   None.
#include "console/console.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "quality/quality.h"

namespace geofit {

void select_option_contest() {
  static constexpr const char* rule = " ─────────────────────────────────────────────────────────────────────  ";
  static constexpr PanelRow rows[] = {
      {con::yellow, "                 ┌────────────────────────────────────┐                 "},
      {con::yellow, "                 │     SELECT TYPE OF CONSTRAINT      │                 "},
      {con::yellow, "                 └────────────────────────────────────┘                 "},
      {con::yellow, nullptr},
      {con::light_grey, "  ( ): 4 points on the same planar surface"},
      {con::light_grey, "  ( ): Fixed HORIZONTAL distance between 2 points"},
      {con::light_grey, "  ( ): Fixed SPATIAL distance between 2 points"},
      {con::light_grey, "  ( ): 2 points on the same HORIZONTAL plane ────> (Zj-Zi)=0"},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::light_grey, nullptr},
      {con::yellow, rule},
      {con::yellow, "  Enter the code number of the constraint:"},
      {con::yellow, rule},
  };
  static constexpr PanelMark digits[] = {
      {8, 10, con::white, con::red, "1"},
      {8, 11, con::white, con::red, "2"},
      {8, 12, con::white, con::red, "3"},
      {8, 13, con::white, con::red, "4"},
  };
  draw_panel({5, 6, 72, con::red, rows, digits});
  open_field(48, 22, 4);
}

}  // namespace geofit
