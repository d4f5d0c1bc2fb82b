// Root of a cubic (soleq).
//
// One real root of a cubic equation by Newton's method.
//
// Purpose
//   Approaches a root of x^3 + soa1 x^2 + soa2 x + soa3 = 0 from the start value sox, the
//   eigenvalue step of the error ellipsoid.
// Arguments
//   soa1, soa2, soa3  (in)  coefficients of the monic cubic
//   sox               (in)  start value
//   soe               (in)  absolute tolerance: the iteration ends when a step is not longer
// Result
//   The first estimate whose step from its predecessor is not longer than soe.
// Failure
//   Not reported. Returns 1.0 when the derivative is exactly zero at the current estimate. The
//   stopping test alone need not end the iteration (a cycle, a divergent start), so it stops
//   after max_steps steps and returns the last estimate, which the caller may test.
#include "report/report.h"

namespace geofit {

// Well above the steps a covariance block needs (a double root, which Newton approaches
// linearly, takes about 30 from the trace).
static constexpr int max_steps = 100;

real soleq(real soa1, real soa2, real soa3, real sox, real soe) {
  real v = sox;
  for (int step = 0; step < max_steps; ++step) {
    const real d = 3 * sox * sox + 2 * soa1 * sox + soa2;
    if (d == 0) return 1.0L;
    v = sox - (sox * sox * sox + soa1 * (sox * sox) + soa2 * sox + soa3) / d;
    if (dfabs(v - sox) <= soe) return v;
    sox = v;
  }
  return v;
}

}  // namespace geofit
