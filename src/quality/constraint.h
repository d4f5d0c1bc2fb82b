// Internal helpers of the constraint dialog and of the constraint update: the window drawing that
// the menus and the entry windows share, the linearised constraint equation, the refusal rules
// and the rank-one update of the solution.
#pragma once
#include <array>
#include <span>

#include "state/real.h"

namespace geofit {

// ---- Windows -----------------------------------------------------------------------------------

struct PanelRow {
  int fg;            // text colour
  const char* text;  // UTF-8, padded with blanks to the panel's width
};

struct PanelMark {  // a short text written over the rows in its own colours
  int col, row, fg, bg;
  const char* text;
};

// A solid block of background colour bg, width columns wide from column col, one row per entry
// of rows starting at first_row, with the marks written over it.
struct Panel {
  int col, first_row, width, bg;
  std::span<const PanelRow> rows;
  std::span<const PanelMark> marks;
};

// Draws the rows of the panel (and the marks) that lie in from_row .. to_row; leaves black
// background and white text selected.
void draw_panel(const Panel& panel, int from_row = 1, int to_row = 25);

// What tells the four entry windows apart, and the fields that contest reads on them.
struct EntryWindow {
  const char* caption;               // row 10, white
  const char* name;                  // the type name, red on light grey, at (name_col, 10)
  int name_col;
  std::array<const char*, 4> lines;  // rows 12 to 15, light grey; nullptr for a blank row
  int field_col, field_width;        // fields on rows 12, 13, ...: station codes, then a distance
  int16 points;                      // number of station codes
  bool distance;                     // a distance (m) follows the codes
};

const EntryWindow& entry_window(int16 type);  // type 1 to 4, in the order of the type menu
void draw_entry_window(int16 type, int from_row = 9, int to_row = 20);

// ---- Constraint equation, refusals, update ----------------------------------------------------

// The linearised constraint h . Delta = b on the coordinate corrections Delta (cm).
struct Constraint {
  int16 nh = 0;
  std::array<real, 13> h{};      // h[1 .. nh]
  std::array<int16, 13> icor{};  // unknown number of each h[k]
  real b = 0;                    // 100 times the misclosure at the approximate coordinates
  real size = 1;                 // natural size of the coefficients, for the degeneracy test
  int degree = 0;                // the condition is homogeneous of this degree in the
                                 // coordinates, so a change of scale keeps it; 0 when it is not
};

// Relative size below which a computed quantity is taken as the rounding residue of zero. The
// arithmetic leaves residues near 1e-19 relative (80-bit) times a few hundred operations; every
// genuine case is larger by many orders (a cofactor d against the scale of its terms in the first
// solution is the squared ratio of relative to absolute precision of the points times the squared
// sine of its angle to the constraints in force, a coplanarity gradient against the size of the
// point set is their width over their length, a distance's scale component against its terms is
// the distance over the extent of the network), so 1e-12 separates the two with room on both
// sides. Each update multiplies the residue that later implied constraints leave in d by up to
// about the inverse of its own ratio: with every freedom of a network taken by constraints, the
// narrowest of them at ratios of 4e-6, the residue stays below 5e-15.
inline constexpr real constraint_tolerance = 1e-12L;

// Forms the equation of constraint type 1 to 4 for the station indices ix[1 ..] and the distance
// fix_distance (m, types 2 and 3), linearised at the approximate coordinates x, y, z. False when
// the two points of a distance share their horizontal (type 2) or spatial (type 3) position.
bool form_constraint(int16 type, const std::array<int16, 5>& ix, real fix_distance, Constraint& c);

enum class Refusal { none, distance, degenerate, frame, determined };

// The largest fixed distance (m) a constraint may hold: beyond any local network, and well within
// what the statistic can print.
inline constexpr real max_fix_distance = 1e7L;

// Why the constraint with cofactor d = h Q h^T cannot be added to the current solution, if at all;
// judged against the scale of its terms in the first solution (Q while nc is 0, then q0d).
Refusal judge_constraint(const Constraint& c, real d);

// The rank-one update of xs[1 .. n2] and of Q in n[1 .. n2v] by the constraint with misclosure e
// at the current solution and cofactor d; every term uses the Q of before the call. Throws
// Failure when the scratch array cannot be allocated.
void constraint_update(const Constraint& c, real e, real d);

}  // namespace geofit
