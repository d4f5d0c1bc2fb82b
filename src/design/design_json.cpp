// report_json: the members of NAME-design.json beyond the view's figures of the plan: the
// targets asked and what fails them, the recommendation, the observations dropped, the simulation.
#include <cmath>

#include <nlohmann/json.hpp>

#include "design/design.h"

namespace geofit::design {
namespace {

using nlohmann::json;

// JSON has no infinity, so an infinite figure becomes null just as one that was not given does.
json number(double v) { return results::given(v) && std::isfinite(v) ? json(v) : json(nullptr); }

// Keys are type numbers as strings, starting at "1"; slot 0 of the array is not written. A missing
// key means no figure for that type, while a null one means the MDB is infinite.
json mdb_json(const std::array<double, 7>& mdb) {
  json j = json::object();
  for (int t = 1; t <= results::observation_types; ++t)
    if (results::given(mdb[static_cast<size_t>(t)])) j[std::to_string(t)] = number(mdb[static_cast<size_t>(t)]);
  return j;
}

// Adds its members to the object it is handed, so that a recommended or dropped item carries the
// figures of the plan after it beside its own members.
void put_figures(json& j, const PlanFigures& f) {
  j["worst_ellipse_mm"] = number(f.worst_ellipse_mm);
  j["worst_station"] = f.worst_station ? json(f.worst_station) : json(nullptr);
  j["worst_relative_mm"] = number(f.worst_relative_mm);
  // plan_figures sets both codes together, so the first one being 0 is enough to tell that there
  // is no pair.
  j["worst_pair"] = f.worst_pair[0] ? json::array({f.worst_pair[0], f.worst_pair[1]}) : json(nullptr);
  j["min_redundancy"] = number(f.min_redundancy);
  // Observations are numbered from 1 here, which leaves 0 free to mean none.
  j["min_redundancy_observation"] = f.min_redundancy_observation ? json(f.min_redundancy_observation) : json(nullptr);
  j["max_mdb"] = mdb_json(f.max_mdb);
}

json targets_json(const Report& report) {
  const Targets& t = report.targets;
  json asked = {{"ellipse_mm", number(t.ellipse_mm)},
                {"relative", results::given(t.relative_mm) ? json{{"mm", t.relative_mm}, {"ppm", t.relative_ppm}} : json(nullptr)},
                {"min_redundancy", number(t.min_redundancy)},
                {"max_mdb", mdb_json(t.max_mdb)}};
  json failing = json::array();
  for (const Shortfall& f : report.assessment.failing) {
    // For an observation without control the excess, and for an MDB the value too, is infinite and
    // comes out as null.
    json item = {{"target", f.target}, {"value", number(f.value)}, {"target_value", f.target_value}, {"excess", number(f.excess)}};
    if (f.target == "ellipse") {
      item["station"] = f.station;
    } else {
      item["from"] = f.from, item["to"] = f.to;
      if (f.target != "relative") item["observation"] = f.observation, item["type"] = f.type;
    }
    failing.push_back(std::move(item));
  }
  json plan;
  put_figures(plan, report.assessment.figures);
  // With no target asked the failing list is empty as well, so "met" also needs at least one
  // target to be true.
  return {{"asked", std::move(asked)}, {"confidence", report.confidence}, {"plan", std::move(plan)},
          {"met", t.any() && report.assessment.failing.empty()}, {"failing", std::move(failing)}};
}

json share_json(const Share& s) {
  return {{"hits", s.hits},          {"trials", s.trials},         {"share", number(s.share)},
          {"lower", number(s.lower)}, {"upper", number(s.upper)}, {"expected", number(s.expected)}};
}

}  // namespace

std::string report_json(const Report& report, const engine::PlannedProject& plan) {
  json j;
  j["targets"] = targets_json(report);
  json recommendation = json::array();
  for (const Step& step : report.recommendation.steps)
    for (int c : {step.index, step.with}) {
      if (c < 0) continue;
      const ObservationRecord& o = plan.candidates.at(static_cast<size_t>(c));
      json item = {{"candidate", o.line}, {"from", o.from}, {"to", o.to}, {"type", o.code}};
      // Both directions of a new set come in one step, with the figures after both.
      const int other = c == step.index ? step.with : step.index;
      item["opens_set_with"] = step.with < 0 ? json(nullptr) : json(plan.candidates.at(static_cast<size_t>(other)).line);
      put_figures(item, step.after);
      recommendation.push_back(std::move(item));
    }
  j["recommendation"] = std::move(recommendation);
  // Null says that no step was recommended, which is different from false, where steps were found
  // but do not reach the targets.
  j["recommendation_met"] = report.recommendation.steps.empty() ? json(nullptr) : json(report.recommendation.met);
  json dropped = json::array();
  for (const Step& step : report.dropped) {
    const ObservationRecord& o = plan.observations.at(static_cast<size_t>(step.index));
    // The index counts from 0 and is written from 1, so index 4 appears as observation 5, the
    // numbering of the failing list.
    json item = {{"observation", step.index + 1}, {"line", o.line}, {"from", o.from}, {"to", o.to}, {"type", o.code}};
    put_figures(item, step.after);
    dropped.push_back(std::move(item));
  }
  j["dropped"] = std::move(dropped);
  if (report.simulated) {
    const Simulation& s = report.simulation;
    j["simulation"] = {{"sets", s.sets},
                       {"seed", s.seed},
                       {"ellipse_coverage", share_json(s.ellipse_coverage)},
                       {"ellipsoid_coverage", share_json(s.ellipsoid_coverage)},
                       {"variance_test_accepted", share_json(s.variance_test_accepted)},
                       {"detected", share_json(s.detected)}};
  } else {
    // The key is written in either case, so a reader can tell a run without simulation by its
    // null.
    j["simulation"] = nullptr;
  }
  return j.dump();
}

}  // namespace geofit::design
