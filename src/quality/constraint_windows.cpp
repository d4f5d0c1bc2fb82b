// Constraint entry windows (entry_window, draw_entry_window, flat, fix_hor_dis, fix_spat_dis, hor_plan).
//
// The entry window of a constraint type, drawn from the table of what tells the four
// apart.
//
// Purpose
//   Draws the window of constraint type 1 to 4 at columns 10 to 71, rows 9 to 20, red background:
//   the caption in white on row 10 with the type name in red on light grey, the rules on rows 11
//   and 16, the labels of the fields on rows 12 to 15 and the "Testing value:" rows 18 and 19 in
//   light grey. Only the rows in from_row .. to_row are drawn, so that a message box that covered
//   part of the window can be repaired without erasing the values typed into its fields.
//   entry_window gives the table row of a type, with the fields that contest reads.
// Inputs
//   type              constraint type 1 to 4, in the order of the type menu
//   from_row, to_row  the rows to draw
// Outputs
//   The screen. Leaves black background and white text selected.
// Failure
//   None; a type outside 1 to 4 is a programming error.
#include <cassert>

#include "formats/formats.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "quality/quality.h"

namespace geofit {

const EntryWindow& entry_window(int16 type) {
  static const EntryWindow windows[] = {
      {"      Type of selected constraint:", " 4 points on a plane ", 44,
       {"  Code number of the 1st point:", "  Code number of the 2nd point:",
        "  Code number of the 3rd point:", "  Code number of the 4th point:"},
       41, 4, 4, false},
      {"   Type of selected constraint:", " Fixed HORIZONTAL distance ", 41,
       {"  Code number of the 1st point :", "  Code number of the 2nd point :",
        "  Distance between 2 points (m):", nullptr},
       42, 7, 2, true},
      {"   Type of selected constraint:", " Fixed SPATIAL distance ", 41,
       {"  Code number of the 1st point :", "  Code number of the 2nd point :",
        "  Distance between 2 points (m):", nullptr},
       42, 7, 2, true},
      {" Type of selected constraint:", " 2 points at the same Hor.plane ", 39,
       {"  Code number of the 1st point:", "  Code number of the 2nd point:", nullptr, nullptr},
       41, 4, 2, false},
  };
  assert(type >= plane_constraint && type <= horizontal_plane_constraint);
  return windows[type - 1];
}

void draw_entry_window(int16 type, int from_row, int to_row) {
  static constexpr const char* rule = " ──────────────────────────────────────────────────────────── ";
  const EntryWindow& w = entry_window(type);
  const PanelRow rows[] = {
      {con::white, nullptr},
      {con::white, w.caption},
      {con::light_grey, rule},
      {con::light_grey, w.lines[0]},
      {con::light_grey, w.lines[1]},
      {con::light_grey, w.lines[2]},
      {con::light_grey, w.lines[3]},
      {con::light_grey, rule},
      {con::light_grey, nullptr},
      {con::light_grey, "  Testing value:"},
      {con::light_grey, "  (including all the previous added constraints)"},
      {con::light_grey, nullptr},
  };
  const PanelMark name[] = {{w.name_col, 10, con::red, con::light_grey, w.name}};
  draw_panel({10, 9, 62, con::red, rows, name}, from_row, to_row);
}

// The windows of the four types, as the type menu numbers them.
void flat() { draw_entry_window(1); }
void fix_hor_dis() { draw_entry_window(2); }
void fix_spat_dis() { draw_entry_window(3); }
void hor_plan() { draw_entry_window(4); }

}  // namespace geofit
