// Solution with fixed coordinates (fix_solution).
//
// Cofactor matrix of the coordinate unknowns for a reference frame of fixed coordinates.
//
// Purpose
//   Deletes the rows and columns of the fixed unknowns from the packed normal matrix by moving
//   the other elements to the front (in storage order, the destination never passing the
//   source), inverts the reduced matrix with chol and expands the inverse back to full size,
//   from the last element to the first, with exact zeros in every row and column of a fixed
//   unknown. The solution xs = Q u is formed afterwards by the run driver.
// Globals read
//   n2       number of coordinate unknowns
//   nfs, kct unknown numbers of the fixed coordinates, nfs[1 .. kct], distinct
// Globals written
//   n        n[1 .. n2v]: N (normal matrix, 1/cm^2 weights) on entry, Q on return; elements
//            behind n2v are not touched
//   m        n2 - kct, the order handed to chol
//   qweight, qbase  round-off of the cofactors (keep_roundoff)
// Failure
//   Throws Failure, before anything of the inverse is used, when the reduced matrix is not
//   positive definite: the fixed coordinates do not remove the datum defect.
#include <vector>

#include "console/console.h"
#include "state/failure.h"
#include "state/globals.h"
#include "solution/solution.h"

namespace geofit {

namespace {

void compact(const std::vector<char>& fixed) {
  long dest = 0;
  for (long p = 1; p <= n2; ++p) {
    if (fixed[p]) continue;
    for (long q = 1; q <= p; ++q)
      if (!fixed[q]) n[++dest] = n[idx(p, q)];
  }
}

void expand(const std::vector<char>& fixed) {
  long src = packed_size(m);
  for (long p = n2; p >= 1; --p)
    for (long q = p; q >= 1; --q) n[idx(p, q)] = fixed[p] || fixed[q] ? 0 : real(n[src--]);
}

}  // namespace

void fix_solution() {
  cls_mes();
  work();
  hide_cursor(24);
  std::vector<char> fixed(n2 + 1, 0);
  for (int16 c = 1; c <= kct; ++c) fixed[nfs[c]] = 1;
  std::vector<real> mdiag(n2 + 1, 0);
  for (long p = 1; p <= n2; ++p)
    if (!fixed[p]) mdiag[p] = n[idx(p, p)];
  compact(fixed);
  m = static_cast<int16>(n2 - kct);
  if (!chol()) throw Failure{singular_normal_matrix};
  expand(fixed);
  keep_roundoff(mdiag);
}

}  // namespace geofit
