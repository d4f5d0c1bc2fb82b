// chosen_plan: NEW.obn of the plan as geofit3-design leaves it, so that it can be analysed again.
#include <set>

#include "design/design.h"

namespace geofit::design {

std::string chosen_plan(const engine::PlannedProject& plan, const Report& report) {
  std::set<int> dropped;
  for (const Step& step : report.dropped) dropped.insert(step.index + 1);
  std::string out = results::without_records(plan.observation_text, plan.observations, dropped);
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (const Step& step : report.recommendation.steps)
    for (int k : {step.index, step.with})
      if (k >= 0) out += plan.candidate_lines.at(static_cast<size_t>(k)) + "\n";
  return out;
}

}  // namespace geofit::design
