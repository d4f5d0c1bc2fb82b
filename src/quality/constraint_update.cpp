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
//   q = 1 .. p, m = 1 .. nh; dn is subtracted from Q so that every term uses the Q of before
//   the update. Afterwards h . xs = b and Q h^T = 0, so later constraints keep this one.
// Inputs
//   c  nh, h[1 .. nh], icor[1 .. nh]; e  the misclosure h . xs - b (cm); d  h Q h^T > 0
// Globals read and written
//   xs[1 .. n2]  coordinate corrections (cm)
//   n[1 .. n2v]  cofactor matrix Q of the coordinate unknowns, packed; the orientation rows
//                behind it are not touched
// Fast form
//   The rows p are formed in parallel (for_rows): every term uses the Q of before the update,
//   which the columns Q(., icor[m]) copied first provide, so each row of Q can be changed in place
//   as soon as its own elements are summed. Each element dn(p, q) is summed in a register over k
//   and m in the order above, from 0, and then subtracted; the product h[k] Q(p, icor[k]) that
//   opens each of its terms is formed once per row. No array of the size of Q is needed.
// Failure
//   None: the extra storage is nh (n2 + 1) reals.
#include <array>
#include <vector>

#include "state/globals.h"
#include "quality/constraint.h"
#include "solution/row_loops.h"

namespace geofit {

void constraint_update(const Constraint& c, real e, real d) {
  const int16 nh = c.nh;
  // qcol[q * nh + mm - 1] = Q(q, icor[mm]) of before the update.
  std::vector<real> qcol((n2 + 1L) * nh);
  for (long q = 1; q <= n2; ++q)
    for (int16 mm = 1; mm <= nh; ++mm) qcol[q * nh + mm - 1] = n[idx(q, c.icor[mm])];
  for_rows(n2, [&](long p) {
    const real* qp = &qcol[p * nh - 1];  // qp[kk] = Q(p, icor[kk])
    std::array<real, 13> hq;              // hq[kk] = h[kk] Q(p, icor[kk])
    for (int16 kk = 1; kk <= nh; ++kk) {
      xs[p] = xs[p] - c.h[kk] * e * qp[kk] / d;
      hq[kk] = c.h[kk] * qp[kk];
    }
    Real10* row = &n[packed_size(p - 1)];
    for (long q = 1; q <= p; ++q) {
      const real* qq = &qcol[q * nh - 1];
      real t = 0;
      for (int16 kk = 1; kk <= nh; ++kk)
        for (int16 mm = 1; mm <= nh; ++mm) t = t + hq[kk] * qq[mm] * c.h[mm] / d;
      row[q] = row[q] - t;
    }
  }, RowWork::growing);
}

}  // namespace geofit
