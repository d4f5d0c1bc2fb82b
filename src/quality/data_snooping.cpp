// Data snooping (dasn).
//
// Data snooping, the rows of the adjusted-data table with their test values.
//
// Purpose
//   Re-reads the scratch records of the observations and writes, for every one, its report row
//   with the test value of Pope's tau test in the Student-t form: the residual dv (observed minus
//   adjusted), its cofactor s^2 - q from the cofactor q of the adjusted observation, the
//   standardised residual tau = dv / sqrt(sa2 (s^2 - q)) and t = tau sqrt((ndf-1) / (ndf-tau^2)).
//   For a direction, q includes the share of its set's orientation unknown, which the
//   observation pass eliminated; it is rebuilt from Q and the orientation row of N.
// Arguments
//   observ   number of observations, l[1] + ... + l[6]; that many rows are written
// Globals read
//   xs       coordinate corrections, cm
//   n        n[1 .. n2v]: cofactor matrix Q of the coordinates (cm^2 per unit weight)
//   set_unknowns, set_row, set_diagonal: the orientation rows of the normal matrix, N(n2+d, q)
//   sa2, ndf a-posteriori variance factor and degrees of freedom of this adjustment
//   l, nd, n2, fptr6, and the scratch files "tempora1" to "tempora5"
// Globals written
//   u        u[n2+1 .. n2+nd]: the orientation corrections of the sets, cc
//   r, s, ob, a, iadr, icren: the last observation read
//   The rows go to the report file, in the layout that data snooping gives the table.
// Failure
//   A row whose test value is not defined shows a dash in its "ti" field: an observation that
//   nothing else checks (s^2 - q not clearly positive), tau^2 >= ndf, ndf <= 1, or a variance
//   factor of 0. A scratch file that cannot be read throws Failure.
#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "platform/console.h"
#include "state/globals.h"
#include "state/scratch.h"
#include "quality/quality.h"

namespace geofit {
namespace {

// The share of the orientation unknown p = n2 + d in the cofactor of a direction with the
// coordinate coefficients a[1 .. ni]: with w = N(p, p), the orientation's own cofactor
// 1/w + N_px Q N_xp / w^2 and twice its covariance with the coordinates, a Q N_xp / w. The sums
// run over the coordinate unknowns `coupled` in increasing order, np[t] = N(p, coupled[t]):
// every unknown (plain loops), or only those whose element of the orientation row is not zero,
// whose terms are the only ones that are not exactly zero (fast form, the same bits).
real share_over(int16 d, int ni, const std::vector<int16>& coupled, const std::vector<real>& np) {
  const real w = set_diagonal[d];
  real q = 1 / w;
  for (size_t jx = 0; jx < coupled.size(); ++jx) {
    const long j = coupled[jx];
    const real npj = np[jx];
    for (int c = 1; c <= ni; ++c) q += 2 * a[c] * n[idx(j, icren[c])] * npj / w;
    for (size_t ix = 0; ix <= jx; ++ix) {
      const long i = coupled[ix];
      const real term = npj * np[ix] * n[idx(j, i)] / (w * w);
      q += i == j ? term : 2 * term;
    }
  }
  return q;
}

}  // namespace

real adjusted_cofactor(int ni) {
  real q = iadr[iadr_code] == horizontal_direction ? orientation_share(iadr[iadr_ordinal], ni) : 0;
  for (int c = 1; c <= ni; ++c)
    for (int e = 1; e <= ni; ++e) q += a[c] * n[idx(icren[c], icren[e])] * a[e];
  return q;
}

// Below 1e-10 s^2 the residual cofactor is rounding noise of an unchecked observation, not
// redundancy.
bool test_value(real dv, real q, real& t) {
  const real s2 = s * s;
  if (ndf <= 1 || !(s2 - q > 1e-10L * s2)) return false;
  const real sv2 = sa2 * (s2 - q);
  if (!(sv2 > 0)) return false;
  const real tau = dv / dsqrt(sv2);
  if (!(tau * tau < ndf)) return false;
  t = tau * dsqrt((ndf - 1) / (ndf - tau * tau));
  return std::isfinite(t);
}

namespace {

void write_row(int16 iob, real dv, real dobc, bool defined, real t) {
  std::fprintf(fptr6, report_text::snooping_row, iob, iadr[iadr_from], iadr[iadr_to], iadr[iadr_third], ob, s, dv,
               dobc, iadr[iadr_code]);
  if (defined)
    print_line(fptr6, report_text::test_value, t);
  else
    print_line(fptr6, "%6s", "-");
}

}  // namespace

real orientation_share(int16 d, int ni) {
  if (!plain_kernels) return share_over(d, ni, set_unknowns[d], set_row[d]);
  std::vector<int16> every(n2);
  for (int16 p = 1; p <= n2; ++p) every[p - 1] = p;
  std::vector<real> row = orientation_row(d);
  row.erase(row.begin());  // element t is N(p, t + 1), as every[t] = t + 1
  return share_over(d, ni, every, row);
}

void dasn(int16 observ) {
  con::ProgressStep step("data snooping");
  orientation_corrections();
  ScratchFiles scratch(ScratchFiles::Mode::read);
  for (int16 iob = 1; iob <= observ && scratch.read(); ++iob) {
    con::progress(iob - 1, observ);
    const real dv = observation_error();
    real t = 0;
    const bool defined = test_value(dv, adjusted_cofactor(coordinate_terms(iadr[iadr_code])), t);
    write_row(iob, dv, adjusted_value(dv), defined, t);
  }
  scratch.close();
}

}  // namespace geofit
