// chosen_plan: NEW.obn of the plan as geofit3-design leaves it, so that it can be analysed again.
#include <set>

#include "design/design.h"

namespace geofit::design {

std::string chosen_plan(const engine::PlannedProject& plan, const Report& report) {
  std::set<int> dropped;
  for (const Step& step : report.dropped) dropped.insert(step.index);
  const std::string& text = plan.observation_text;
  std::string out;
  size_t at = 0;
  // A dropped record goes with its line end; every other byte of the file stays.
  for (size_t k = 0; k < plan.observations.size(); ++k) {
    if (!dropped.count(static_cast<int>(k))) continue;
    const ObservationRecord& o = plan.observations[k];
    out.append(text, at, o.begin - at);
    at = o.end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  out.append(text, at, std::string::npos);
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (const Step& step : report.recommendation.steps)
    for (int k : {step.index, step.with})
      if (k >= 0) out += plan.candidate_lines.at(static_cast<size_t>(k)) + "\n";
  return out;
}

}  // namespace geofit::design
