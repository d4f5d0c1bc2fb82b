// Inversion in the head of the normal matrix (invert_in_head).
//
// Inversion of a small packed matrix in the head of the normal matrix.
//
// Purpose
//   chol inverts only the matrix at the front of n, so the small matrix E E^T of the inner
//   constraints is lent that place: n[1 .. d(d+1)/2] is parked in a local array, the small
//   matrix copied in, inverted, copied back, and the head of n restored bit for bit.
// Inputs
//   e_et   e_et[1 .. d(d+1)/2]: packed symmetric positive-definite matrix of order d
//   d      its order, at most 5; n must hold at least d(d+1)/2 elements behind element 0
// Outputs
//   e_et   its inverse; n unchanged; m = d
// Failure
//   Throws Failure (after restoring n) when the matrix is not positive definite.
#include <algorithm>

#include "state/failure.h"
#include "state/globals.h"
#include "solution/solution.h"

namespace geofit {

void invert_in_head(real* e_et, int16 d) {
  real help[22];
  const long len = packed_size(d);
  std::copy(n.begin() + 1, n.begin() + 1 + len, help + 1);
  std::copy(e_et + 1, e_et + 1 + len, n.begin() + 1);
  m = d;
  const bool ok = chol();
  std::copy(n.begin() + 1, n.begin() + 1 + len, e_et + 1);
  std::copy(help + 1, help + 1 + len, n.begin() + 1);
  if (!ok) throw Failure{singular_inner_constraints};
}

}  // namespace geofit
