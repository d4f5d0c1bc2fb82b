// Datum products (form_et_s_e).
//
// The packed matrix E^T S E of the free network, E the datum basis.
//
// Purpose
//   Forms, for every pair of unknowns (p, q), q <= p, the element c(p)^T S c(q), c being the
//   column of E of the unknown (datum_column). With S the unit matrix the result is E^T E, the
//   regularisation of the normal matrix; with S = (E E^T)^-2 it is the term that the
//   pseudo-inverse subtracts. Every one of the order(order+1)/2 elements is written.
// Inputs
//   s           s[1 .. d(d+1)/2]: packed symmetric S of order d
//   d           4 or 5, the number of rows of E
//   order       number of coordinate unknowns, 3 x the number of stations
//   xr, yr, zr  station coordinates reduced to their centroid (m), 1-based
// Output
//   out         out[1 .. order(order+1)/2]: E^T S E, packed by rows of its lower triangle
// Failure
//   None. The rows are formed in parallel (for_rows), each by the same operations.
#include "solution/row_loops.h"
#include "solution/solution.h"

namespace geofit {

void form_et_s_e(real* out, const real* s, int16 d, long order, const real* xr, const real* yr,
                 const real* zr) {
  for_rows(order, [&](long p) {
    real cp[6], cq[6], w[6];
    datum_column(p, xr, yr, zr, cp);
    // w = S c(p), so that each element of the row costs one short dot product.
    for (int rr = 1; rr <= d; ++rr) {
      w[rr] = 0;
      for (int t = 1; t <= d; ++t) w[rr] += s[idx(rr, t)] * cp[t];
    }
    real* row = out + packed_size(p - 1);
    for (long q = 1; q <= p; ++q) {
      datum_column(q, xr, yr, zr, cq);
      real e = 0;
      for (int t = 1; t <= d; ++t) e += w[t] * cq[t];
      row[q] = e;
    }
  });
}

}  // namespace geofit
