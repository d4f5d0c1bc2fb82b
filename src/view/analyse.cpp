// analyse and axis_letters: the tests, the ellipses and the kinds of station of every solution,
// computed once for all outputs, and the letters of a station's fixed axes.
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

std::string axis_letters(int mask) {
  std::string letters;
  for (int c = 0; c < 3; ++c)
    if (mask & (1 << c)) letters += static_cast<char>('x' + c);
  return letters;
}

}  // namespace geofit::view
