// Completing the solution (complete_solution).
//
// With fixed coordinates the datum step leaves the cofactor matrix Q in n; the
// coordinate corrections (cm) are its product with the right-hand side, xs = Q u. A free network
// has its solution already.
#include "state/globals.h"
#include "driver/run.h"
#include "solution/solution.h"

namespace geofit {

void complete_solution() {
  if (icon != inner_constraints) solve_xs();
}

}  // namespace geofit
