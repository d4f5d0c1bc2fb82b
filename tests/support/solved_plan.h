// A planned network solved afresh by the program's own pre-analysis, with the figures of its
// targets worked out as the view works them out (its ellipses, its reliability, the relative
// precision of the pairs the observations join): what the planning's rank-one updates are held
// against.
#pragma once
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "design/design.h"
#include "engine/engine.h"
#include "view/view.h"

namespace solved_plan {

namespace design = geofit::design;
namespace engine = geofit::engine;
namespace view = geofit::view;
using geofit::results::given;

inline const double delta0 = view::non_centrality(0.001, 0.80);
inline const double ellipse_factor = view::confidence_factor(0.95, 0);

inline std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The example network HILLNET as a plan: its coordinates and observations (their values are
// replaced by those of the coordinates).
inline std::string hillnet_cor() { return text_of(std::string(GEOFIT3_EXAMPLES) + "/HILLNET.cor"); }
inline std::string hillnet_obn() { return text_of(std::string(GEOFIT3_EXAMPLES) + "/HILLNET.obn"); }

// The datum answers: a free network; station 1 fixed in x, y, z and station 5 in x.
inline const std::string free_datum = "2\nn\n2\n";
inline const std::string fixed_datum = "1\n1\n7\n5\n1\n0\nn\n2\n";

// `obn` without its lines of the given 0-based numbers.
inline std::string without_lines(const std::string& obn, const std::vector<int>& lines) {
  std::istringstream in(obn);
  std::string out, line;
  for (int k = 0; std::getline(in, line); ++k)
    if (std::find(lines.begin(), lines.end(), k) == lines.end()) out += line + "\n";
  return out;
}

// The pairs of stations that the observations join, each once (from and to; an angle's third).
inline engine::Pairs joined(const std::vector<engine::EquationRow>& rows) {
  engine::Pairs pairs;
  auto add = [&](int a, int b) {
    if (a == b) return;
    for (const auto& p : pairs)
      if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return;
    pairs.push_back({a, b});
  };
  for (const engine::EquationRow& r : rows) {
    add(r.from, r.to);
    if (r.type == geofit::horizontal_angle) add(r.from, r.third);
  }
  return pairs;
}

struct SolvedPlan {
  engine::PlannedProject project;
  engine::PreAnalysis pre;
  design::Network network;
  // As the view has them: the confidence semi-major axis of every station (none where fixed in
  // x and y), of every joined pair with its horizontal distance, every observation's redundancy
  // number and MDB (none where it has none).
  std::vector<double> ellipse_mm;
  engine::Pairs pairs;
  std::vector<double> pair_mm, pair_m;
  std::vector<double> redundancy, mdb;

  const engine::SolutionFigures& figures() const { return pre.adjustment.figures.at(0); }
  const geofit::results::Solution& solution() const { return pre.adjustment.run.report.solutions.at(0); }
};

inline SolvedPlan solve_plan(const std::string& cor, const std::string& obn, const std::string& answers,
                             const std::string& candidates = "") {
  SolvedPlan s;
  s.project = engine::planned_project("PLAN", cor, obn, candidates, candidates.empty() ? "" : "PLAN-candidates.obn");
  s.pairs = joined(s.project.rows);
  s.pre = engine::pre_analysis("PLAN", cor, s.project.observation_text, answers, s.pairs);
  s.network = design::planned_network(s.pre, s.project, delta0, 0.95);
  for (const geofit::results::StationResult& st : s.solution().stations) {
    const view::PlanEllipse e = view::horizontal_ellipse(st);
    s.ellipse_mm.push_back(e.present ? e.a * ellipse_factor : geofit::results::none);
  }
  for (const engine::PairFigures& p : s.figures().pairs) {
    s.pair_mm.push_back(view::plan_ellipse(p.cov[0][0], p.cov[1][1], p.cov[0][1]).a * ellipse_factor);
    s.pair_m.push_back(p.horizontal_m);
  }
  view::Options options;
  const view::Reliability rel = view::reliability(s.solution(), s.figures(), 0.001, options);
  for (const view::ObservationReliability& o : rel.observations) {
    s.redundancy.push_back(o.redundancy);
    s.mdb.push_back(o.mdb);
  }
  return s;
}

// The largest station ellipse and the smallest redundancy number of a fresh solution.
inline double worst_ellipse(const SolvedPlan& s) {
  double worst = 0;
  for (double e : s.ellipse_mm)
    if (given(e)) worst = std::max(worst, e);
  return worst;
}
inline double least_redundancy(const SolvedPlan& s) { return *std::min_element(s.redundancy.begin(), s.redundancy.end()); }

// The loads of every item of the targets in a fresh solution: value over target (target over
// value for a redundancy number, floored at view::unchecked_below, as is the MDB's).
// With `of`, only the items that plan `of` has (its pairs and observations; a plan with more
// observations appended to it).
inline std::vector<double> loads(const SolvedPlan& s, const design::Targets& t, const SolvedPlan* of = nullptr) {
  std::vector<double> out;
  if (given(t.ellipse_mm))
    for (double a : s.ellipse_mm)
      if (given(a)) out.push_back(a / t.ellipse_mm);
  if (given(t.relative_mm))
    for (size_t p = 0; p < s.pair_mm.size(); ++p)
      if (!of || std::find(of->pairs.begin(), of->pairs.end(), s.pairs[p]) != of->pairs.end())
        out.push_back(s.pair_mm[p] / (t.relative_mm + t.relative_ppm * 1e-6 * s.pair_m[p] * 1000));
  for (size_t k = 0; k < (of ? of->redundancy.size() : s.redundancy.size()); ++k) {
    const double r = std::max(s.redundancy[k], view::unchecked_below);
    if (given(t.min_redundancy)) out.push_back(t.min_redundancy / r);
    const engine::EquationRow& row = s.project.rows[k];
    if (given(t.max_mdb[row.type])) out.push_back(delta0 * row.sigma / std::sqrt(r) / t.max_mdb[row.type]);
  }
  return out;
}

// The sum of the excess of the failing items; the least margin of all.
inline double total_excess(const SolvedPlan& s, const design::Targets& t, const SolvedPlan* of = nullptr) {
  double sum = 0;
  for (double l : loads(s, t, of)) sum += std::max(0.0, l - 1);
  return sum;
}
inline double least_margin(const SolvedPlan& s, const design::Targets& t) {
  double m = std::numeric_limits<double>::infinity();
  for (double l : loads(s, t)) m = std::min(m, 1 - l);
  return m;
}

}  // namespace solved_plan
