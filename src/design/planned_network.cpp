// planned_network: the pre-analysis of a plan in the form the planning works on.
#include "design/design.h"

namespace geofit::design {

Network planned_network(const engine::PreAnalysis& pre, const engine::PlannedProject& plan, double delta0,
                        double confidence) {
  Network network;
  const results::Run& run = pre.adjustment.run;
  for (size_t k = 0; k < run.coordinates.size(); ++k) {
    const CoordinateRecord& c = run.coordinates[k];
    network.codes.push_back(c.code);
    network.fixed.push_back(run.report.solutions.at(0).stations.at(k).fixed);
    network.position.push_back({static_cast<double>(c.xyz[0]), static_cast<double>(c.xyz[1]),
                                static_cast<double>(c.xyz[2])});
  }
  network.cofactor = pre.cofactor;
  network.rows = plan.rows;
  network.delta0 = delta0;
  // The a-priori variance factor is known: the confidence region is chi-square's, not F's.
  network.ellipse_factor = view::confidence_factor(confidence, 0);
  return network;
}

}  // namespace geofit::design
