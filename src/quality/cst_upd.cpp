// CST_UPD: the rank-one update of the solution and its cofactor matrix by one added constraint.
//
// Purpose
//   Adds the condition h . Delta = b to the solved least-squares problem without solving it
//   again. With e = h . xs - b the misclosure of the current solution and d = h Q h^T:
//     xs <- xs - Q h^T e / d,   Q <- Q - Q h^T h Q / d.
//   For every unknown p = 1 .. n2 and every k = 1 .. nh in turn, xs[p] loses
//   h[k] e Q(p, icor[k]) / d, and dn(p, q) gains h[k] Q(p, icor[k]) Q(q, icor[m]) h[m] / d for
//   q = 1 .. p, m = 1 .. nh; only then is dn subtracted from Q, so that every term uses the Q of
//   before the update. Afterwards h . xs = b and Q h^T = 0, so later constraints keep this one.
// Inputs
//   c  nh, h[1 .. nh], icor[1 .. nh]; e  the misclosure h . xs - b (cm); d  h Q h^T > 0
// Globals read and written
//   xs[1 .. n2]  coordinate corrections (cm)
//   n[1 .. n2v]  cofactor matrix Q of the coordinate unknowns, packed; the orientation rows
//                behind it are not touched
// Failure
//   Throws Failure, with xs and n unchanged, when the scratch array dn (n2v + 1 reals) cannot be
//   allocated.
#include <new>
#include <vector>

#include "driver/failure.h"
#include "driver/globals.h"
#include "quality/constraint.h"

namespace geofit {

void constraint_update(const Constraint& c, real e, real d) {
  std::vector<real> dn;
  try {
    dn.assign(n2v + 1, 0);
  } catch (const std::bad_alloc&) {
    throw Failure{"Not enough memory for the update by the constraint"};
  }
  for (long p = 1; p <= n2; ++p) {
    for (int16 k = 1; k <= c.nh; ++k) {
      const real qpk = n[idx(p, c.icor[k])];
      xs[p] = xs[p] - c.h[k] * e * qpk / d;
      for (long q = 1; q <= p; ++q) {
        real& t = dn[idx(p, q)];
        for (int16 m = 1; m <= c.nh; ++m) t = t + c.h[k] * qpk * n[idx(q, c.icor[m])] * c.h[m] / d;
      }
    }
  }
  for (long t = 1; t <= n2v; ++t) n[t] = n[t] - dn[t];
}

}  // namespace geofit
