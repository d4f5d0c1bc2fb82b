// reliability, reliability_level and non_centrality: what a gross error in each observation
// would do unseen, from the redundancy numbers and external effects of the full solution.
#include <boost/math/distributions/normal.hpp>
#include <cmath>

#include "view/view.h"

namespace geofit::view {

// Works out how large an error must be before the test of its observation finds it, and how far it
// would move the stations. The level comes from reliability_level, and reliability combines it
// with the power into delta0, which scales the detectable errors and external effects.
// Observations and figures are matched by position.
double non_centrality(double alpha0, double power) {
  const boost::math::normal z;
  return boost::math::quantile(z, 1 - alpha0 / 2) + boost::math::quantile(z, power);
}

// A level given by the user comes first, then that of the snooping test, and only then the formula
// below.
double reliability_level(const Run& run, const Options& options) {
  if (options.alpha0 > 0) return options.alpha0;
  const Solution& first = run.report.solutions.front();
  const SnoopingTest snooping = snooping_test(first, options.alpha);
  if (snooping.defined) return snooping.alpha0;
  const double n = static_cast<double>(first.observations.size());
  // This is 1 - (1 - alpha)^(1/n), written to keep its digits when small: alpha = 0.05 and n = 100
  // give about 0.000513. It needs n > 0.
  return -std::expm1(std::log1p(-options.alpha) / n);
}

Reliability reliability(const Solution& solution, const engine::SolutionFigures& figures, double alpha0,
                        const Options& options) {
  Reliability r;
  r.alpha0 = alpha0;
  r.power = options.power;
  r.delta0 = non_centrality(alpha0, options.power);
  r.redundancy_sum = figures.redundancy_sum;
  const double f = solution.statistics.dof;
  // The floor of 1 keeps the margin at 1e-6 when f is 0.
  r.sum_checked = std::fabs(r.redundancy_sum - f) <= 1e-6 * std::max(f, 1.0);
  for (size_t i = 0; i < solution.observations.size(); ++i) {
    const results::ObservationResult& o = solution.observations[i];
    const engine::ObservationFigures& fig = figures.observations[i];
    ObservationReliability rel;
    rel.redundancy = fig.redundancy;
    // Below this limit the divisions by root are skipped and the record keeps its defaults.
    if (fig.redundancy >= unchecked_below) {
      const double root = std::sqrt(fig.redundancy);
      // A plan has no residuals, so no w.
      if (!options.pre_analysis) rel.w = o.error / (fig.sigma * root);
      // With delta0 = 2.8, sigma = 5 and redundancy 0.25 this is 2.8 * 5 / 0.5 = 28.
      rel.mdb = r.delta0 * fig.sigma / root;
      rel.external_station = fig.external_station;
      rel.external_mm = r.delta0 * fig.external_mm;
      rel.external_horizontal_mm = r.delta0 * fig.external_horizontal_mm;
    }
    rel.uncontrolled = fig.redundancy < uncontrolled_below;
    rel.weak = !rel.uncontrolled && fig.redundancy < options.weak;
    if (rel.uncontrolled) r.uncontrolled.push_back(o.number);
    if (rel.weak) r.weak.push_back(o.number);
    r.observations.push_back(rel);
  }
  return r;
}

}  // namespace geofit::view
