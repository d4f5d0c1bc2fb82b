// Check of the determination of the solution (largest_diagonal, check_determined).
//
// Whether the datum step left every coordinate determined.
//
// Purpose
//   The pivot test of chol compares each pivot with its own diagonal element: it is blind to the
//   size of the unknowns against one another, as it must be for a matrix of any scale. A point
//   1e-8 m off the line between its two distance stations passes it (its y row is tiny but well
//   conditioned on its own), and it moved by 15 000 km with C(y,y) = 1.07e9 mm^2: a linearised
//   model says nothing there. Every unknown is a correction in cm, so the cofactors can be
//   compared: Q(p, p) times the largest diagonal element of N is at most the condition of N (of
//   its non-zero part for a free network), independent of the scale of the weights, and a lower
//   bound of it within a factor of the order squared. Ordinary networks stay below 100 (HILLNET
//   37 free and 50 fixed, generated networks of 10 to 1000 stations 6 to 85); the collinear point
//   of a 200 m line gives 1.4e4 at 1 m off the line, 1.4e8 at 1 cm, 1.4e10 at 1 mm, 1.4e20 at
//   1e-8 m. Above determined_limit (a coordinate 1e5 times as uncertain as the best-determined
//   one) the normal equations are taken as nearly singular.
// Globals read
//   n2, idst; n   before the datum step N (largest_diagonal), after it Q (check_determined)
// Failure
//   check_determined throws Failure, naming the station of the largest cofactor (a nan counts as
//   the largest).
#include <algorithm>
#include <cmath>
#include <string>

#include "state/failure.h"
#include "state/globals.h"
#include "solution/solution.h"

namespace geofit {

static constexpr real determined_limit = 1e10L;

real largest_diagonal() {
  real top = 0;
  for (long p = 1; p <= n2; ++p) top = std::max<real>(top, n[idx(p, p)]);
  return top;
}

void check_determined(real largest) {
  long worst = 1;
  for (long p = 1; p <= n2 && !std::isnan(n[idx(worst, worst)]); ++p)
    if (!(n[idx(p, p)] <= n[idx(worst, worst)])) worst = p;
  if (!(n[idx(worst, worst)] * largest <= determined_limit))
    throw Failure{"The normal equations are nearly singular at station " + std::to_string(idst[(worst + 2) / 3])};
}

}  // namespace geofit
