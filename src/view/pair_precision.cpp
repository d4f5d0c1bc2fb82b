// pair_precision and joined_pairs: the relative precision of pairs of stations, and the pairs
// that the observations join.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "view/view.h"

namespace geofit::view {

// Chooses pairs of stations and works out how precisely the two are placed relative to each other.
// Pairs come from the observations, from all stations of the first solution or from a text file,
// in each case as station codes. pair_precision works later, on the figures for such pairs, and
// scales them to the confidence asked for and tests them against the tolerance.
engine::Pairs joined_pairs(const std::vector<ObservationRecord>& observations) {
  engine::Pairs pairs;
  std::set<std::pair<int, int>> seen;
  auto add = [&](int from, int to) {
    // The key is ordered, so 7 to 4 and 4 to 7 both become (4, 7) and only the first is kept, in
    // its own direction. The vector preserves the order of the observations, which the set would
    // not.
    if (from != to && seen.insert({std::min(from, to), std::max(from, to)}).second) pairs.push_back({from, to});
  };
  for (const ObservationRecord& o : observations) {
    add(o.from, o.to);
    // A horizontal angle sights two targets from one station, so it also joins from and third, but
    // not the two targets to each other.
    if (o.code == horizontal_angle) add(o.from, o.third);
  }
  return pairs;
}

engine::Pairs joined_pairs(const Run& run) { return joined_pairs(run.observations); }

// Each pair appears once, since j starts after i: 4 stations give 6 pairs. The report must hold at
// least one solution.
engine::Pairs every_pair(const Run& run) {
  engine::Pairs pairs;
  const std::vector<StationResult>& stations = run.report.solutions.front().stations;
  for (size_t i = 0; i < stations.size(); ++i)
    for (size_t j = i + 1; j < stations.size(); ++j) pairs.push_back({stations[i].code, stations[j].code});
  return pairs;
}

engine::Pairs read_pairs(const std::string& path, const Run& run) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw results::Refused(path + " cannot be read");
  std::set<int> codes;
  for (const StationResult& st : run.report.solutions.front().stations) codes.insert(st.code);
  engine::Pairs pairs;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '#') continue;
    // Reading the first word can leave the end-of-file flag set, so the state is reset before the
    // line is read again as numbers.
    fields.clear();
    fields.seekg(0);
    long from = 0, to = 0;
    std::string more;
    auto refuse = [&](const std::string& why) { throw results::Refused(path + " line " + std::to_string(number) + ": " + why); };
    if (!(fields >> from >> to) || (fields >> more)) refuse("\"FROM TO\" expected, two station codes");
    // Where long is wider than int, 4294967299 would narrow to 3 and could be found among the
    // codes; the second comparison refuses it.
    if (!codes.count(static_cast<int>(from)) || from != static_cast<int>(from)) refuse("station " + std::to_string(from) + " is not in the network");
    if (!codes.count(static_cast<int>(to)) || to != static_cast<int>(to)) refuse("station " + std::to_string(to) + " is not in the network");
    if (from == to) refuse("a pair needs two different stations");
    pairs.push_back({static_cast<int>(from), static_cast<int>(to)});
  }
  // The loop ends at a read error as well as at the end of the file, and a shortened list must not
  // pass for a whole one.
  if (in.bad()) throw results::Refused(path + " cannot be read");
  return pairs;
}

std::vector<PairPrecision> pair_precision(const Solution& solution, const engine::SolutionFigures& figures,
                                          const Options& options) {
  // A plan's variance factor is known: its regions are chi-square's (f = 0).
  const int dof = options.pre_analysis ? 0 : solution.statistics.dof;
  // A factor of 1 leaves the standard ellipse as it is.
  const double ellipse = options.confidence > 0 ? confidence_factor(options.confidence, dof) : 1;
  const double vertical = options.confidence > 0 ? interval_factor(options.confidence, dof) : 1;
  const double tested = options.tolerance_mm < 0 ? 0 : confidence_factor(options.confidence > 0 ? options.confidence : 0.95, dof);
  std::vector<PairPrecision> out;
  for (const engine::PairFigures& f : figures.pairs) {
    PairPrecision p;
    p.from = f.from, p.to = f.to;
    p.distance_m = f.horizontal_m;
    const PlanEllipse e = plan_ellipse(f.cov[0][0], f.cov[1][1], f.cov[0][1]);
    p.a_mm = e.a * ellipse, p.b_mm = e.b * ellipse, p.azimuth_grad = e.azimuth;
    // Rounding can leave a tiny negative variance, whose root would be NaN; it counts as 0.
    p.vertical_mm = std::sqrt(std::max(0.0, f.cov[2][2])) * vertical;
    if (options.tolerance_mm >= 0) {
      // The horizontal distance is in metres, so the factor 1000 gives millimetres: 20 mm + 50 ppm
      // over 400 m is 20 + 20 = 40 mm.
      p.tolerance_mm = options.tolerance_mm + options.tolerance_ppm * 1e-6 * f.horizontal_m * 1000;
      p.tested_a_mm = e.a * tested;
      p.passed = p.tested_a_mm <= p.tolerance_mm;
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace geofit::view
