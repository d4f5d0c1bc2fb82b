// Solution by inner constraints (inner_solution).
//
// Cofactor matrix and solution of a free network by inner constraints.
//
// Purpose
//   Forms the minimum-norm solution through the pseudo-inverse
//     Q = N^+ = (N + E^T E)^-1 - E^T (E E^T)^-2 E,
//   the d rows of E spanning the datum defect: translations in x, y, z, rotation about the
//   vertical and, for d = 5, scale; with rows weighted by W where the network's weights are far
//   from the size of E (datum_weights), (N + E^T W E)^-1 - E^T M^-1 W^-1 M^-1 E, M = E E^T.
//   E is never stored: every product comes from closed formulas in the station coordinates
//   reduced to their centroid. The solution is xs = (N + E^T W E)^-1 u.
//   Before n is changed, the rows of E are checked to be null vectors of N (datum_fits); when
//   they are not, nothing is computed and the caller asks for another option.
// Globals read
//   iflag      datum defect d, 4 or 5
//   n1, n2, n2v, x, y, z (m), u[1 .. n2]
// Globals written
//   n          n[1 .. n2v]: N on entry, Q on return (unchanged when refused); behind n2v untouched
//   xs         xs[1 .. n2]: corrections, cm
//   kct = d, m = n2
//   qweight, qbase  round-off of the cofactors (keep_roundoff, add_datum_roundoff)
//   the screen: the title "Inner Constraints (free network)" on row 3 and the WORKING box
// Result
//   false when E does not fit the null space of N; true when Q and xs are formed.
// Extra storage
//   None of the size of n: E^T E and E^T S E are formed element by element where they are added
//   to n and subtracted from it.
// Failure
//   Throws Failure when E E^T or N + E^T E is not positive definite (too few distinct stations,
//   a datum defect larger than d).
#include <cmath>
#include <vector>

#include "console/console.h"
#include "state/failure.h"
#include "state/globals.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

namespace {

// Coordinates reduced to their centroid span the same datum defect as the raw ones, but with
// map-grid coordinates of 1e5 .. 1e6 m the raw rotation and scale rows would be nearly parallel to
// the translations and swamp N in N + E^T E.
std::vector<real> reduced(const std::vector<real>& c) {
  real mean = 0;
  for (int16 st = 1; st <= n1; ++st) mean += c[st];
  mean = mean / n1;
  std::vector<real> r(n1 + 1, 0);
  for (int16 st = 1; st <= n1; ++st) r[st] = c[st] - mean;
  return r;
}

// E E^T, packed, of order d.
void form_e_et(real* e_et, int16 d, const real* xr, const real* yr, const real* zr) {
  real sx = 0, sy = 0, sz = 0, sxy2 = 0, sxyz2 = 0;
  for (int16 st = 1; st <= n1; ++st) {
    sx += xr[st];
    sy += yr[st];
    sz += zr[st];
    sxy2 += xr[st] * xr[st] + yr[st] * yr[st];
    sxyz2 += xr[st] * xr[st] + yr[st] * yr[st] + zr[st] * zr[st];
  }
  for (long k = 1; k <= 15; ++k) e_et[k] = 0;
  e_et[1] = e_et[3] = e_et[6] = n1;
  e_et[7] = sy;
  e_et[8] = -sx;
  e_et[10] = sxy2;
  if (d == 5) {
    e_et[11] = sx;
    e_et[12] = sy;
    e_et[13] = sz;
    e_et[15] = sxyz2;
  }
}

// e_et = Q_E W^-1 Q_E, for the symmetric packed matrix Q_E in e_et and the diagonal W in w[1 .. d].
void weighted_square(real* e_et, const real* w, int16 d) {
  real help[22];
  for (int rr = 1; rr <= d; ++rr)
    for (int t = 1; t <= rr; ++t) {
      real sum = 0;
      for (int kk = 1; kk <= d; ++kk) sum += e_et[idx(rr, kk)] * e_et[idx(kk, t)] / w[kk];
      help[idx(rr, t)] = sum;
    }
  for (long kk = 1; kk <= packed_size(d); ++kk) e_et[kk] = help[kk];
}

// The weights W of the rows of the datum basis: E' = W^1/2 E spans the same datum space, and
// with it the formula reads Q = (N + E^T W E)^-1 - E^T M^-1 W^-1 M^-1 E, M = E E^T. The rows of E
// differ in size (a translation row has n1 ones, the rotation row the coordinates in metres, and
// M is diagonal for coordinates reduced to the centroid), and N + E^T E is not scale-invariant:
// with every m.s.e. many orders of magnitude above or below the usual, the inversion failed the
// relative pivot test (HILLNET, every m.s.e. x 1e4) or lost every digit (weights x 1e10). Where
// a row of M lies outside balanced_low .. balanced_high times the mean diagonal t of N, every
// row is weighted to t (a power of two): then N + E^T W E has the datum eigenvalues t, and its
// condition is that of N. Otherwise W is 1 and a network solves bit for bit as with E itself:
// the band holds the networks of ordinary weights (HILLNET 2^-1 .. 2^18, generated networks of
// 10 to 2000 stations 2^-6 .. 2^27), and inside it the test networks lose at most 1e-8.
constexpr real balanced_low = 0x1p-14L, balanced_high = 0x1p28L;

void datum_weights(const real* e_et, int16 d, real* w) {
  real trace = 0;
  for (long p = 1; p <= n2; ++p) trace += n[idx(p, p)];
  const real t = trace / n2;
  bool balanced = true;
  for (int rr = 1; rr <= d; ++rr) {
    const real ratio = e_et[idx(rr, rr)] / t;
    balanced = balanced && ratio >= balanced_low && ratio <= balanced_high;
  }
  for (int rr = 1; rr <= d; ++rr) w[rr] = balanced ? 1 : std::ldexp(1.0L, std::ilogb(t)) / e_et[idx(rr, rr)];
}

void show_title() {
  cls_mes();
  con::textbackground(con::black);
  con::textcolor(con::light_grey);
  con::gotoxy(37, 3);
  con::cputs("Inner Constraints (free network)");
  work();
  hide_cursor(24);
}

}  // namespace

bool inner_solution() {
  const int16 d = iflag;
  show_title();
  // One station carries no rotation, and its n is smaller than the head lent to chol.
  if (n1 < 2) throw Failure{singular_inner_constraints};
  const std::vector<real> xr = reduced(x), yr = reduced(y), zr = reduced(z);
  if (!datum_fits(d, n2, xr.data(), yr.data(), zr.data())) return false;

  // E^T W E and E^T S E are added to n and subtracted from it element by element as they are
  // formed, so that no second matrix of the size of n is needed. The weights come from N itself,
  // before E^T W E is added.
  std::vector<real> e_et(16, 0);
  form_e_et(e_et.data(), d, xr.data(), yr.data(), zr.data());
  real w[6] = {0, 1, 1, 1, 1, 1};
  datum_weights(e_et.data(), d, w);
  real regularisation[16] = {};
  for (int rr = 1; rr <= d; ++rr) regularisation[idx(rr, rr)] = w[rr];
  form_et_s_e(n.data(), regularisation, d, n2, xr.data(), yr.data(), zr.data(), +1);
  std::vector<real> mdiag(n2 + 1, 0);
  for (long p = 1; p <= n2; ++p) mdiag[p] = n[idx(p, p)];

  invert_in_head(e_et.data(), d);
  weighted_square(e_et.data(), w, d);

  m = n2;
  if (!chol()) throw Failure{singular_normal_matrix};
  solve_xs();
  keep_roundoff(mdiag);
  const std::vector<real> sums_of_a = roundoff_sums();
  kct = d;

  form_et_s_e(n.data(), e_et.data(), d, n2, xr.data(), yr.data(), zr.data(), -1);
  add_datum_roundoff(sums_of_a);
  return true;
}

}  // namespace geofit
