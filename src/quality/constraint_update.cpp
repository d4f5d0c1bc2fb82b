// Constraint update (constraint_update).
//
// The rank-one update of the solution and its cofactor matrix by one added constraint.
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

#include "state/failure.h"
#include "state/globals.h"
#include "quality/constraint.h"
#include "solution/row_loops.h"

namespace geofit {

void constraint_update(const Constraint& c, real e, real d) {
  std::vector<real> dn;
  try {
    dn.assign(n2v + 1, 0);
  } catch (const std::bad_alloc&) {
    throw Failure{"Not enough memory for the update by the constraint"};
  }
  // The columns Q(., icor[m]) side by side, so that row p of dn streams through them.
  std::vector<real> qcol((c.nh + 1) * (n2 + 1L), 0);
  for (int16 mm = 1; mm <= c.nh; ++mm)
    for (long q = 1; q <= n2; ++q) qcol[mm * (n2 + 1L) + q] = n[idx(q, c.icor[mm])];
  // Row p of dn and xs[p] depend on the old Q only: the rows are formed in parallel.
  for_rows(n2, [&](long p) {
    real* dnp = &dn[packed_size(p - 1)];
    for (int16 k = 1; k <= c.nh; ++k) {
      const real qpk = n[idx(p, c.icor[k])];
      xs[p] = xs[p] - c.h[k] * e * qpk / d;
      for (long q = 1; q <= p; ++q) {
        real t = dnp[q];
        for (int16 mm = 1; mm <= c.nh; ++mm) t = t + c.h[k] * qpk * qcol[mm * (n2 + 1L) + q] * c.h[mm] / d;
        dnp[q] = t;
      }
    }
  }, RowWork::growing);
  for (long t = 1; t <= n2v; ++t) n[t] = n[t] - dn[t];
}

}  // namespace geofit
