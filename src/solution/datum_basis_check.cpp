// Check of the datum basis (datum_fits).
//
// Whether the datum basis E of the free network spans null vectors of N.
//
// Purpose
//   The pseudo-inverse (N + E^T E)^-1 - E^T (E E^T)^-2 E is the least-squares solution only when
//   every row e_r of E lies in the null space of N. The defect counted from the observation
//   types can be wrong for a network (height differences without distances fix the scale that
//   E's fifth row describes), so N e_r is formed and compared with the size of N:
//   ||N e_r|| <= null_tolerance x max |N_ij| x ||e_r|| for r = 1 .. d.
// Inputs
//   d           4 or 5, the number of rows of E
//   order       number of coordinate unknowns
//   xr, yr, zr  station coordinates reduced to their centroid (m), 1-based
// Globals read
//   n           n[1 .. order(order+1)/2]: the packed normal matrix N
// Result
//   true when every row passes; n is not changed.
// Failure
//   None.
#include <algorithm>

#include <vector>

#include "platform/console.h"
#include "state/globals.h"
#include "solution/full_row_sums.h"
#include "solution/solution.h"

namespace geofit {

// The coefficients carry double-precision rounding (dsqrt, datan), so N e_r of a true null
// vector is a rounding residue near 1e-16 relative, well below 1e-12 even after the sums of a
// large network; a violated row is of the order of height differences over the network's extent,
// many orders above 1e-9, and a residue below it changes the solution by less than 1e-9 relative.
static constexpr real null_tolerance = 1e-9L;

namespace {

// The test for the D rows of E, whose columns are e[6 q + 1 .. 6 q + D]; bound = null_tolerance x
// max |N_ij|. Row p of N E^T: each of its sums adds its terms in increasing q (full_row_sums.h).
template <int D>
bool rows_fit(long order, const std::vector<real>& e, real bound) {
  std::vector<real> ne(D * (order + 1));  // ne[D p + t - 1] = (N e_t)_p
  const auto term = [&](long q, real v, int t) { return v * e[6 * q + t + 1]; };
  full_row_sums<D, Mode::one_sum>(n.data(), order, term, ne.data());
  real ne2[6] = {0, 0, 0, 0, 0, 0};  // ||N e_r||^2
  real e2[6] = {0, 0, 0, 0, 0, 0};   // ||e_r||^2
  for (long p = 1; p <= order; ++p) {
    const real* c = &e[6 * p];
    for (int t = 1; t <= D; ++t) {
      ne2[t] += ne[D * p + t - 1] * ne[D * p + t - 1];
      e2[t] += c[t] * c[t];
    }
  }
  for (int t = 1; t <= D; ++t)
    if (ne2[t] > bound * bound * e2[t]) return false;
  return true;
}

}  // namespace

bool datum_fits(int16 d, long order, const real* xr, const real* yr, const real* zr) {
  con::ProgressStep step("checking the datum of the free network");
  real nmax = 0;
  for (long e = 1; e <= packed_size(order); ++e) nmax = std::max(nmax, dfabs(n[e]));
  const std::vector<real> e = datum_columns(order, xr, yr, zr);
  const real bound = null_tolerance * nmax;
  return d == 5 ? rows_fit<5>(order, e, bound) : rows_fit<4>(order, e, bound);
}

}  // namespace geofit
