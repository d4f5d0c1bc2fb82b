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
#include "solution/row_loops.h"
#include "solution/solution.h"

namespace geofit {

// The coefficients carry double-precision rounding (dsqrt, datan), so N e_r of a true null
// vector is a rounding residue near 1e-16 relative, well below 1e-12 even after the sums of a
// large network; a violated row is of the order of height differences over the network's extent,
// many orders above 1e-9, and a residue below it changes the solution by less than 1e-9 relative.
static constexpr real null_tolerance = 1e-9L;

bool datum_fits(int16 d, long order, const real* xr, const real* yr, const real* zr) {
  con::ProgressStep step("checking the datum of the free network");
  real nmax = 0;
  for (long e = 1; e <= packed_size(order); ++e) nmax = std::max(nmax, dfabs(n[e]));
  // Row p of N E^T, by blocks of 8 rows: the terms q <= p from row p itself, then the terms
  // q > p from column p of the rows below, read a block of columns at a time so that each row
  // below is met once a block and not once a column. Every sum adds its terms in increasing q,
  // and a block of rows costs about the same wherever it lies; blocks of 8 are enough of them for
  // the threads from about 500 stations on.
  std::vector<real> ne(6 * (order + 1), 0);
  constexpr long width = 8;
  for_rows((order + width - 1) / width, [&](long block) {
    const long first = (block - 1) * width + 1, last = std::min(order, block * width);
    real c[6];
    for (long p = first; p <= last; ++p) {
      const Real10* row = &n[packed_size(p - 1)];
      real* acc = &ne[6 * p];
      for (long q = 1; q <= p; ++q) {
        datum_column(q, xr, yr, zr, c);
        const real v = row[q];
        for (int t = 1; t <= d; ++t) acc[t] += v * c[t];
      }
    }
    for (long q = first + 1; q <= order; ++q) {
      const Real10* row = &n[packed_size(q - 1)];
      datum_column(q, xr, yr, zr, c);
      for (long p = first; p <= std::min(last, q - 1); ++p) {
        const real v = row[p];
        real* acc = &ne[6 * p];
        for (int t = 1; t <= d; ++t) acc[t] += v * c[t];
      }
    }
  });
  real ne2[6] = {0, 0, 0, 0, 0, 0};  // ||N e_r||^2
  real e2[6] = {0, 0, 0, 0, 0, 0};   // ||e_r||^2
  real c[6];
  for (long p = 1; p <= order; ++p) {
    datum_column(p, xr, yr, zr, c);
    for (int t = 1; t <= d; ++t) {
      ne2[t] += ne[6 * p + t] * ne[6 * p + t];
      e2[t] += c[t] * c[t];
    }
  }
  const real bound = null_tolerance * nmax;
  for (int t = 1; t <= d; ++t)
    if (ne2[t] > bound * bound * e2[t]) return false;
  return true;
}

}  // namespace geofit
