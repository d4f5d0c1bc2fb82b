// complete_solution: with fixed coordinates the datum step leaves the cofactor matrix Q in n; the
// coordinate corrections (cm) are its product with the right-hand side, xs = Q u. A free network
// has its solution already.
#include "driver/globals.h"
#include "driver/run.h"

namespace geofit {

void complete_solution() {
  if (icon == 2) return;
  for (long p = 1; p <= n2; ++p) {
    real sum = 0;
    for (long q = 1; q <= n2; ++q) sum += n[idx(p, q)] * u[q];
    xs[p] = sum;
  }
}

}  // namespace geofit
