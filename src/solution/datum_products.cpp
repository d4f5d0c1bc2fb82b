// Datum products (form_et_s_e).
//
// The packed matrix E^T S E of the free network, E the datum basis, added to or subtracted
// from a packed matrix in place.
//
// Purpose
//   Forms, for every pair of unknowns (p, q), q <= p, the element e = c(p)^T S c(q), c being the
//   column of E of the unknown (datum_column), and at once out(p, q) = out(p, q) + e (sign > 0)
//   or out(p, q) - e (sign < 0). With S the unit matrix and sign > 0 this is the regularisation
//   N + E^T E; with S = (E E^T)^-2 and sign < 0 the term that the pseudo-inverse subtracts. The
//   elements are the same numbers as when E^T S E is formed into an array of its own first, and
//   no such array is needed.
// Inputs
//   s           s[1 .. d(d+1)/2]: packed symmetric S of order d
//   d           4 or 5, the number of rows of E
//   order       number of coordinate unknowns, 3 x the number of stations
//   xr, yr, zr  station coordinates reduced to their centroid (m), 1-based
// Output
//   sign        +1: add, -1: subtract
// In/out
//   out         out[1 .. order(order+1)/2], packed by rows of its lower triangle: A on entry,
//               A + E^T S E or A - E^T S E on return
// Failure
//   None. The rows are formed in parallel (for_rows), each by the same operations.
#include "solution/row_loops.h"
#include "solution/solution.h"

namespace geofit {

namespace {

template <int D>
void add_products(Real10* out, const real* s, long order, const std::vector<real>& c, int sign) {
  for_rows(order, [&](long p) {
    const real* cp = &c[6 * p];
    // w = S c(p), so that each element of the row costs one short dot product, its sum in
    // registers.
    real w[D + 1];
    for (int rr = 1; rr <= D; ++rr) {
      w[rr] = 0;
      for (int t = 1; t <= D; ++t) w[rr] += s[idx(rr, t)] * cp[t];
    }
    Real10* row = out + packed_size(p - 1);
    for (long q = 1; q <= p; ++q) {
      const real* cq = &c[6 * q];
      real e = 0;
      for (int t = 1; t <= D; ++t) e += w[t] * cq[t];
      row[q] = sign > 0 ? row[q] + e : row[q] - e;
    }
  });
}

}  // namespace

void form_et_s_e(Real10* out, const real* s, int16 d, long order, const real* xr, const real* yr,
                 const real* zr, int sign) {
  const std::vector<real> c = datum_columns(order, xr, yr, zr);
  if (d == 5)
    add_products<5>(out, s, order, c, sign);
  else
    add_products<4>(out, s, order, c, sign);
}

}  // namespace geofit
