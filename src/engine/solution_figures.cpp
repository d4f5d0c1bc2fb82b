// solution_figures: the figures of the solution just reported, from the globals of the run
// (xs, Q in n, sa2, ndf, the scratch records), with the report's own routines, at full precision.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "formats/formats.h"
#include "state/globals.h"
#include "state/scratch.h"
#include "quality/quality.h"
#include "report/report.h"
#include "engine/engine.h"

namespace geofit::engine {
namespace {

using results::none;

// The factor of every covariance the report prints: sa2, or the a-priori 1 without redundancy.
real covariance_factor() { return ndf > 0 ? sa2 : 1; }

// mm^2 from the cofactor of unknowns p and q.
double covariance(long p, long q) { return static_cast<double>(covariance_factor() * shown_cofactor(p, q) * 100); }

void station_figures(results::Solution& solution) {
  for (int16 st = 1; st <= n1; ++st) {
    results::StationResult r;
    r.code = idst[st];
    r.fixed = station_fixed_mask(st);
    const real approximate[3] = {x[st], y[st], z[st]}, adjusted[3] = {xf[st], yf[st], zf[st]};
    for (int c = 0; c < 3; ++c) {
      const bool fixed = r.fixed & (1 << c);
      r.approximate[c] = static_cast<double>(approximate[c]);
      r.adjusted[c] = static_cast<double>(fixed ? approximate[c] : adjusted[c]);
      r.correction[c] = fixed ? none : static_cast<double>(xs[3 * st - 2 + c]);
      for (int e = 0; e < 3; ++e)
        r.cov[c][e] = fixed || (r.fixed & (1 << e)) ? none : covariance(3 * st - 2 + c, 3 * st - 2 + e);
    }
    solution.stations.push_back(r);
  }
}

// The observations' figures and the sum of their weighted error squares.
real observation_figures(results::Solution& solution, SolutionFigures& figures, std::vector<ReducedRow>& rows) {
  orientation_corrections();
  ScratchFiles scratch(ScratchFiles::Mode::read);
  real omega = 0;
  for (int number = 1; scratch.read(); ++number) {
    results::ObservationResult o;
    o.number = number;
    o.from = iadr[iadr_from], o.to = iadr[iadr_to], o.third = iadr[iadr_third], o.type = iadr[iadr_code];
    const real v = observation_error();
    omega += v * v / (s * s);
    const int ni = coordinate_terms(o.type);
    const real q = adjusted_cofactor(ni);
    o.observed = static_cast<double>(ob);
    o.mse = static_cast<double>(s);
    o.error = static_cast<double>(v);
    o.adjusted = static_cast<double>(adjusted_value(v));
    real t = 0;
    if (snoop == 1 && nc == 0 && test_value(v, q, t)) o.ti = static_cast<double>(t);
    ObservationFigures f;
    f.sigma = static_cast<double>(s);
    f.cofactor = static_cast<double>(q);
    // A share of f lies in [0, 1]; the rounding of q may take an uncontrolled one a little below.
    f.redundancy = std::max(0.0, static_cast<double>(1 - q / (s * s)));
    figures.redundancy_sum += f.redundancy;
    ReducedRow row = reduced_row(ni);
    if (f.redundancy >= 1e-6) row.scale = 1 / (f.sigma * std::sqrt(f.redundancy));
    rows.push_back(std::move(row));
    solution.observations.push_back(o);
    figures.observations.push_back(f);
  }
  return omega;
}

void pair_figures(const Pairs& pairs, SolutionFigures& figures) {
  for (const auto& [from, to] : pairs) {
    PairFigures p;
    p.from = from, p.to = to;
    const long i = idinv[from], j = idinv[to];
    for (int c = 0; c < 3; ++c)
      for (int e = 0; e < 3; ++e)
        p.cov[c][e] = covariance(3 * i - 2 + c, 3 * i - 2 + e) + covariance(3 * j - 2 + c, 3 * j - 2 + e) -
                      covariance(3 * i - 2 + c, 3 * j - 2 + e) - covariance(3 * j - 2 + c, 3 * i - 2 + e);
    p.horizontal_m = static_cast<double>(std::hypot(xf[j] - xf[i], yf[j] - yf[i]));
    figures.pairs.push_back(p);
  }
}

}  // namespace

// The row a~ of the observation just read (its coefficients a[1 .. ni] on icren, and for a
// direction the share of its set's orientation, whose coefficient is a[5]).
ReducedRow reduced_row(int ni) {
  ReducedRow row;
  for (int c = 1; c <= ni; ++c) row.terms.push_back({icren[c], static_cast<double>(a[c])});
  if (iadr[iadr_code] == horizontal_direction) {
    const int16 d = iadr[iadr_ordinal];
    for (size_t t = 0; t < set_unknowns[d].size(); ++t)
      row.terms.push_back({set_unknowns[d][t], static_cast<double>(-a[5] * set_row[d][t] / set_diagonal[d])});
  }
  return row;
}

SolutionAtFullPrecision solution_figures(const Pairs& pairs, const SolutionAtFullPrecision* first) {
  SolutionAtFullPrecision out;
  results::Solution& solution = out.solution;
  solution.number = nc + 1;
  solution.snooping = snoop == 1 && nc == 0;
  station_figures(solution);
  std::vector<ReducedRow> rows;
  const real omega = out.omega = observation_figures(solution, out.figures, rows);
  external_effects(rows, out.figures.observations);
  pair_figures(pairs, out.figures);
  results::Statistics& st = solution.statistics;
  st.dof = ndf;
  st.omega = static_cast<double>(omega);
  st.variance = ndf > 0 ? static_cast<double>(sa2) : none;
  st.sigma0 = ndf > 0 ? static_cast<double>(dsqrt(sa2)) : none;
  // The report's own formula, on the first solution's figures at full precision.
  if (first && first->omega > 0 && first->solution.statistics.dof > 0) {
    const int16 f0 = static_cast<int16>(first->solution.statistics.dof);
    st.f_statistic = static_cast<double>(((omega - first->omega) * f0) / ((ndf - f0) * first->omega));
  }
  return out;
}

}  // namespace geofit::engine
