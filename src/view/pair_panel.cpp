// write_pair_panel: the relative precision of the pairs of stations of a solution against the
// tolerance of the survey: the pairs that fail it, furthest over first, and how many pass.
#include <algorithm>

#include "view/page.h"

namespace geofit::view::page {
namespace {

// At most this many failing pairs are listed; the plan draws them all in red.
constexpr size_t listed_failures = 100;

}  // namespace

// Appends the HTML panel on the relative precision of a solution's pairs to out. It states the
// widest relative ellipse, then compares the pairs with the tolerance, using the verdicts and
// tested axes that pair_precision has already stored. The panel ends early when there are no
// pairs, no tolerance or no failures, and each exit after the section is opened closes it. Failing
// pairs are sorted before the table is cut to its limit, so the worst ones are kept.
void write_pair_panel(std::string& out, const Analysis& a, int view) {
  const SolutionAnalysis& sa = a.solutions[view];
  if (sa.pairs.empty()) return;
  const Options& o = a.options;
  const std::string drawn = o.confidence > 0 ? fixed(o.confidence * 100, 1) + " % confidence" : "standard";
  put(out,
      "<section class=\"panel\"><h3>Relative precision of pairs</h3><p class=\"rule\">%zu pairs of stations. The "
      "relative ellipse of a pair is the %s ellipse of the difference of its coordinates, with the covariance "
      "\u03c3\u0302\u00b2 (Q<sub>ii</sub> + Q<sub>jj</sub> \u2212 Q<sub>ij</sub> \u2212 Q<sub>ji</sub>); the plan draws "
      "it at the middle of the pair's line.</p>",
      sa.pairs.size(), drawn.c_str());
  // The return for an empty list above guarantees an element to dereference. Of several equal axes
  // the first pair is named.
  const PairPrecision& widest =
      *std::max_element(sa.pairs.begin(), sa.pairs.end(), [](const PairPrecision& p, const PairPrecision& q) { return p.a_mm < q.a_mm; });
  put(out, "<p>The largest relative ellipse (%s): %d\u2013%d, a %s mm, b %s mm, over %s m.</p>", drawn.c_str(), widest.from,
      widest.to, fixed(widest.a_mm, 2).c_str(), fixed(widest.b_mm, 2).c_str(), fixed(widest.distance_m, 1).c_str());
  // A negative tolerance means that none was given. Zero is a real value here: 50ppm alone has a
  // millimetre part of 0 and is still tested.
  if (o.tolerance_mm < 0) {
    out += a.options.pre_analysis
               ? "<p class=\"rule\">No relative target was given: --target-relative 20mm+50ppm tests every pair "
                 "against one.</p></section>"
               : "<p class=\"rule\">No tolerance was given: --tolerance 20mm+50ppm tests every pair against one.</p></section>";
    return;
  }
  // The same fallback to 0.95 as in pair_precision, so that the level printed is the one asked for
  // when tested_a_mm was scaled.
  const double p = o.confidence > 0 ? o.confidence : 0.95;
  std::vector<const PairPrecision*> failed;
  for (const PairPrecision& pair : sa.pairs)
    if (!pair.passed) failed.push_back(&pair);
  // Furthest over the tolerance first.
  std::sort(failed.begin(), failed.end(), [](const PairPrecision* x, const PairPrecision* y) {
    // Compares the ratios of axis to tolerance by cross-multiplying, so no tolerance is divided
    // by. For 12 mm against 10 and 9 mm against 6, 9 * 10 = 90 exceeds 12 * 6 = 72, and the second
    // pair comes first.
    return x->tested_a_mm * y->tolerance_mm > y->tested_a_mm * x->tolerance_mm;
  });
  put(out,
      "<p>Tolerance %s mm + %s ppm of the horizontal distance, for the semi-major axis of the %s %% relative "
      "confidence ellipse (k = %.3f): <b>%zu of %zu pairs pass</b>",
      level(o.tolerance_mm).c_str(), level(o.tolerance_ppm).c_str(), fixed(p * 100, 1).c_str(),
      confidence_factor(p, sa.solution->statistics.dof), sa.pairs.size() - failed.size(), sa.pairs.size());
  if (failed.empty()) {
    out += ", <b class=\"ok\">every one</b>.</p></section>";
    return;
  }
  put(out, "; <b class=\"no\">%zu fail</b>, drawn in red:</p>", failed.size());
  put(out,
      "<table class=\"list\"><tr><th>from</th><th>to</th><th>distance (m)</th><th>a at %s %% (mm)</th>"
      "<th>tolerance (mm)</th></tr>",
      fixed(p * 100, 1).c_str());
  // Only the table is cut off; the number of failures printed above counts them all.
  for (size_t k = 0; k < failed.size() && k < listed_failures; ++k)
    put(out, "<tr class=\"suspect\"><td>%d</td><td>%d</td><td>%s</td><td>%s</td><td>%s</td></tr>", failed[k]->from,
        failed[k]->to, fixed(failed[k]->distance_m, 1).c_str(), fixed(failed[k]->tested_a_mm, 2).c_str(),
        fixed(failed[k]->tolerance_mm, 2).c_str());
  out += "</table>";
  if (failed.size() > listed_failures)
    put(out, "<p class=\"rule\">The %zu furthest over are listed; %s.json (--json) has every pair.</p>", listed_failures,
        escaped(results::readable_name(a.run->report.project)).c_str());
  out += "</section>";
}

}  // namespace geofit::view::page
