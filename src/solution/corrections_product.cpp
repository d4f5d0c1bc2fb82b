// Coordinate corrections (solve_xs).
//
// The coordinate corrections as the product of a packed cofactor matrix and u.
//
// Purpose
//   xs_p = sum over q = 1 .. n2 of M(p, q) u_q for p = 1 .. n2, accumulated from 0 in increasing
//   q, M read through the symmetric packed index.
// Globals read
//   n2   number of coordinate unknowns
//   n    n[1 .. n2v]: the packed symmetric matrix M (cm^2 per unit weight)
//   u    u[1 .. n2]: right-hand side of the normal equations
// Globals written
//   xs   xs[1 .. n2]: corrections, cm
// Failure
//   None. The elements are formed in parallel (full_row_sums.h), each sum in the same order.
#include "state/globals.h"
#include "solution/full_row_sums.h"
#include "solution/solution.h"

namespace geofit {

void solve_xs() {
  full_row_sums<1, Mode::one_sum>(n.data(), n2, [](long q, real v, int) { return v * u[q]; },
                                   xs.data());
}

}  // namespace geofit
