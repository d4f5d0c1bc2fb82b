// variance_components: the variance factor of each type of observation, which says whose a-priori
// standard errors are too optimistic (> 1) or too pessimistic (< 1).
#include "view/view.h"

namespace geofit::view {

std::vector<VarianceComponent> variance_components(const Solution& solution, const engine::SolutionFigures& figures,
                                                   double alpha) {
  VarianceComponent by_type[results::observation_types + 1];
  double omega[results::observation_types + 1] = {};
  for (size_t i = 0; i < solution.observations.size(); ++i) {
    const results::ObservationResult& o = solution.observations[i];
    const engine::ObservationFigures& fig = figures.observations[i];
    VarianceComponent& g = by_type[o.type];
    g.type = o.type;
    ++g.count;
    g.redundancy += fig.redundancy;
    omega[o.type] += o.error * o.error / (fig.sigma * fig.sigma);
  }
  std::vector<VarianceComponent> out;
  for (int type = 1; type <= results::observation_types; ++type) {
    VarianceComponent& g = by_type[type];
    if (g.count == 0) continue;
    // A group without redundancy of its own has no factor: its errors are whatever the others say.
    if (g.redundancy >= unchecked_below) {
      const ChiSquaredInterval accepted = chi_squared_interval(alpha, g.redundancy);
      g.defined = true;
      g.variance_factor = omega[type] / g.redundancy;
      g.lower = accepted.lower / g.redundancy;
      g.upper = accepted.upper / g.redundancy;
      g.accepted = g.variance_factor >= g.lower && g.variance_factor <= g.upper;
    }
    out.push_back(g);
  }
  return out;
}

}  // namespace geofit::view
