// analyse, axis_letters, standard_error and observed_value: the tests, the ellipses and the kinds
// of station of every solution, computed once for all outputs, the letters of a station's fixed
// axes, and two figures that the outputs show alike.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "view/view.h"

namespace geofit::view {

Analysis analyse(const Run& run, const std::vector<engine::SolutionFigures>& figures, const Options& options) {
  Analysis a;
  a.run = &run;
  a.options = options;
  const Solution& first = run.report.solutions.front();
  std::unordered_set<int> from;
  for (const auto& o : first.observations)
    if (is_angle(o.type)) from.insert(o.from);
  for (const StationResult& st : first.stations) a.instrument.push_back(from.count(st.code) > 0);
  const double alpha0 = reliability_level(run, options);
  for (size_t k = 0; k < run.report.solutions.size(); ++k) {
    const Solution& s = run.report.solutions[k];
    SolutionAnalysis sa;
    sa.solution = &s;
    // A plan has no residuals to test, and its variance factor is known: f = 0 gives the factors
    // of a known variance.
    const int dof = options.pre_analysis ? 0 : s.statistics.dof;
    if (!options.pre_analysis) sa.variance = variance_test(s.statistics, options.alpha);
    sa.snooping = snooping_test(s, options.alpha);
    sa.constraint = constraint_test(s, first, options.alpha);
    if (options.confidence > 0) {
      sa.ellipse_factor = confidence_factor(options.confidence, dof);
      sa.vertical_factor = interval_factor(options.confidence, dof);
    }
    for (const StationResult& st : s.stations) sa.ellipses.push_back(horizontal_ellipse(st));
    if (k < figures.size()) {
      sa.reliability = reliability(s, figures[k], alpha0, options);
      if (!options.pre_analysis) sa.variance_components = variance_components(s, figures[k], options.alpha);
      sa.pairs = pair_precision(s, figures[k], options);
    }
    a.solutions.push_back(std::move(sa));
  }
  return a;
}

double standard_error(const StationResult& station, int c) {
  const double variance = station.cov[c][c];
  return results::given(variance) ? std::sqrt(std::max(0.0, variance)) : results::none;
}

double observed_value(const Analysis& a, const Solution& s, size_t t) {
  return t < a.run->observations.size() ? static_cast<double>(a.run->observations[t].value) : s.observations[t].observed;
}

std::string axis_letters(int mask) {
  std::string letters;
  for (int c = 0; c < 3; ++c)
    if (mask & (1 << c)) letters += static_cast<char>('x' + c);
  return letters;
}

}  // namespace geofit::view
