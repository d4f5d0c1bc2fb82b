// Round-off of the cofactors (keep_roundoff, roundoff_sums, add_datum_roundoff, roundoff_bounds,
// cofactor_roundoff).
//
// How far the cofactor matrix Q in n may lie from the one that exact arithmetic gives.
//
// Purpose
//   chol takes the square root of every pivot in double precision (dsqrt). Its factor is then
//   the exact factor of M + D, D diagonal with |D_jj| <= 2 u d_j <= 2 u M_jj (u = 2^-53, d_j
//   the pivot), and the inverse A it leaves is off by F = A D A. Element (p, q) of F is at most
//   sqrt(f_p f_q) (Cauchy-Schwarz over j) with f_p = 2 u sum_j M_jj A(p, j)^2. This, not the
//   80-bit arithmetic around it, is the round-off that decides a cofactor near 0: it grows with
//   the condition of M (a coordinate of a free network of two stations that only the datum
//   determines, exactly 0, came out at 2.8e-13 of the largest cofactor for stations 200 m apart
//   and 3e-5 for 30 km and a height difference of m.s.e. 0.1 mm), so that no fixed fraction of
//   the largest cofactor tells round-off from a small cofactor.
//   A constraint update turns Q into P Q and F into P F P^T with the same P (Q - Q h^T h Q / d =
//   (I - Q h^T h / d) Q): with fixed coordinates A is Q of the first solution, so the error of
//   every later Q is Q D Q, and its bound is formed from the current Q at any time. In the free
//   network A = Q + E^T S E, and the datum part E^T S E stays as it is under a constraint that
//   the datum does not change (E h^T = 0), so its share, at most (sqrt(a_p) + sqrt(q_p))^2 with
//   a_p, q_p the sums of A and of the first Q, is kept from the datum step. (A constraint that
//   fixes part of the datum, a distance where the scale is free, changes that share, and the
//   bound is then an estimate.)
//   The bound taken is twice f (and 2 n2 2^-64 for the 80-bit sums of the factorisation), split
//   as (x + y)^2 <= 2 x^2 + 2 y^2, plus 16 u A(p, p): the free network's S comes from a
//   double-precision inversion of E E^T (a relative 8 u), and the 80-bit sums of up to 56
//   constraint updates (each at most 292 2^-64 of a Q(p, p) <= A(p, p)) stay below the rest.
// Inputs
//   mdiag      keep_roundoff: mdiag[1 .. n2], the diagonal of M, 0 for a fixed unknown
//   sums_of_a  add_datum_roundoff: the sums a_p that roundoff_sums formed while n held A
// Globals read
//   n2; n[1 .. n2v]  A = M^-1 for keep_roundoff; Q for add_datum_roundoff and roundoff_bounds
// Globals written
//   qweight    qweight[1 .. n2]: M_jj, the diagonal of the matrix chol inverted
//   qbase      qbase[1 .. n2]: the part of each bound fixed by the datum step
//   qerr       qerr[1 .. n2]: the bounds of the diagonal of the current Q (roundoff_bounds)
// Result
//   cofactor_roundoff(p, q): sqrt(qerr_p qerr_q), the bound of element (p, q) of Q; 0 where no
//   bounds were formed (a matrix set by hand, taken as exact).
// Cost
//   Two passes over the packed matrix for each sum, O(n2^2) on the threads of the kernels,
//   beside the O(n2^3) of the inversion.
#include <algorithm>
#include <cmath>
#include <vector>

#include "state/globals.h"
#include "solution/full_row_sums.h"
#include "solution/solution.h"

namespace geofit {

namespace {

constexpr real u53 = 0x1p-53L, u64 = 0x1p-64L;  // unit round-off of double and of the 80-bit real

real factor() { return 2 * (4 * u53 + 2 * n2 * u64); }

// sums[p] = sum over j of w_j n(p, j)^2, for p = 1 .. n2, on the threads of the kernels: the part of
// each row up to its diagonal and the part below it summed apart, each in increasing j, and
// then added (full_row_sums.h).
std::vector<real> weighted_squares(const std::vector<real>& w) {
  std::vector<real> sums(n2 + 1, 0);
  const auto term = [&](long q, real v, int) { return w[q] * v * v; };
  full_row_sums<1, Mode::two_sums>(n.data(), n2, term, sums.data());
  return sums;
}

}  // namespace

void keep_roundoff(const std::vector<real>& mdiag) {
  qweight = mdiag;
  qbase.assign(n2 + 1, 0);
  for (long p = 1; p <= n2; ++p) qbase[p] = 16 * u53 * std::fabs(n[idx(p, p)]);
}

std::vector<real> roundoff_sums() { return weighted_squares(qweight); }

void add_datum_roundoff(const std::vector<real>& sums_of_a) {
  const std::vector<real> first = weighted_squares(qweight);
  for (long p = 1; p <= n2; ++p) {
    const real share = std::sqrt(sums_of_a[p]) + std::sqrt(first[p]);
    qbase[p] += factor() * share * share;
  }
}

void roundoff_bounds() {
  if (static_cast<long>(qweight.size()) != n2 + 1L) {
    std::vector<real>().swap(qerr);
    return;
  }
  qerr = weighted_squares(qweight);
  for (long p = 1; p <= n2; ++p) qerr[p] = factor() * qerr[p] + qbase[p];
}

real cofactor_roundoff(long p, long q) {
  if (static_cast<long>(qerr.size()) <= std::max(p, q)) return 0;
  return std::sqrt(qerr[p] * qerr[q]);
}

}  // namespace geofit
