// Datum step (constr3).
//
// The datum step: the reference frame is chosen and the datum defect removed.
//
// Purpose
//   Shows the option dialog and reads the option: 1 fixed coordinates (entry form, then
//   elimination of the fixed unknowns), 2 inner constraints (free network), 3 partial inner
//   constraints (not available: a message, then the dialog again). Any other reply, inner
//   constraints for a network whose defect is not 4 or 5, and inner constraints whose datum
//   basis does not fit the network's defect are answered by showing the dialog again (the last
//   two after a message). On return n[1 .. n2v] holds the cofactor matrix Q of the coordinate
//   unknowns; for inner constraints xs holds the solution too.
// Globals read
//   n (normal matrix), u, x, y, z (m), idst, n1, n2, n2v, iflag (datum defect 4 .. 7)
// Globals written
//   icon   1 fixed coordinates, 2 inner constraints
//   n      n[1 .. n2v]: Q
//   kct, nfs, total_number_of_fix_points, fix_point, fix_cor  (fixed coordinates)
//   kct = iflag, xs[1 .. n2] in cm  (inner constraints)
// Failure
//   Throws Failure when the chosen frame leaves the normal matrix singular (see fix_solution
//   and inner_solution) or nearly singular (check_determined); end of input ends the run from
//   inside a read.
#include "console/console.h"
#include "state/globals.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

void constr3() {
  static const char* const not_available[2] = {
      "   This type of definition of the R.F is not     ",
      "         available in the program.               "};
  static const char* const no_free_network[2] = {
      "   Inner constraints are not available for a     ",
      "   network without angles or height differences. "};
  static const char* const defect_mismatch[2] = {
      "   Inner constraints do not fit the datum        ",
      "         defect of this network.                 "};
  for (;;) {
    mes_ref();
    icon = read_reply(50, 18, 4);
    if (icon == fixed_coordinates) {
      fix_form();
      const real largest = largest_diagonal();
      fix_solution();
      check_determined(largest);
      return;
    }
    if (icon == inner_constraints && (iflag == 4 || iflag == 5)) {
      const real largest = largest_diagonal();
      if (inner_solution()) {
        check_determined(largest);
        return;
      }
      option_message(defect_mismatch);
      // The title of the refused free network must not stay in the status header.
      con::textbackground(con::black);
      con::gotoxy(37, 3);
      con::cprintf("%32s", "");
    } else if (icon == inner_constraints) {
      option_message(no_free_network);
    } else if (icon == partial_inner_constraints) {
      option_message(not_available);
    }
  }
}

}  // namespace geofit
