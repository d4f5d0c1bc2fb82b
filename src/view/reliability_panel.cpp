// write_reliability_panel: how large a gross error could hide in each observation of a solution,
// said so that a reader who does not know the formulas sees which observations to distrust.
#include <algorithm>
#include <numeric>

#include "view/page.h"

namespace geofit::view::page {
namespace {

using results::given;

// At most this many uncontrolled observations are named in the text; the plan draws them all.
constexpr size_t named_uncontrolled = 30;
// The weakest observations listed.
constexpr size_t weakest_listed = 5;

// Writes the HTML panel that explains a solution's reliability from the figures that reliability
// has stored. It goes from the whole to the single case: the summary table, the uncontrolled
// observations, the weakest ones, the largest MDB of each type and the strongest effect on a
// station. The selections work on positions that are valid both in the solution's observations and
// in the reliability records, so the two lists must stay parallel. Observation names are escaped
// before they enter the page.
std::string mdb_text(const results::ObservationResult& o, const ObservationReliability& r) {
  return given(r.mdb) ? fixed(r.mdb, 1) + "\u00a0" + results::error_unit(o.type) : "none (uncontrolled)";
}

}  // namespace

void write_reliability_panel(std::string& out, const Analysis& a, int view) {
  const SolutionAnalysis& sa = a.solutions[view];
  const Reliability& r = sa.reliability;
  // Nothing has been written yet at this point, so a solution without reliability figures leaves
  // no open section behind.
  if (r.observations.empty()) return;
  const Solution& s = *sa.solution;
  const int f = s.statistics.dof;
  out += "<section class=\"panel\"><h3>Reliability</h3>";
  // The strings made for the arguments live until the end of this call, which is as long as put
  // needs their characters. The text in brackets tells whether alpha0 was given by the user or
  // derived from alpha.
  put(out,
      "<p class=\"rule\">r<sub>i</sub> is an observation's redundancy number, its share of the degrees of freedom "
      "(0 \u2026 1); w<sub>i</sub> = v<sub>i</sub> / (\u03c3<sub>i</sub> \u221ar<sub>i</sub>); its minimal detectable "
      "bias MDB = \u03b4\u2080 \u03c3<sub>i</sub> / \u221ar<sub>i</sub> with \u03b4\u2080 = z(1 \u2212 \u03b1\u2080/2) + "
      "z(\u03b2\u2080) = %.3f, at \u03b1\u2080 = %.6f (%s) and the power \u03b2\u2080 = %s.</p>"
      "<p><b>An error smaller than an observation's MDB can pass data snooping unseen.</b></p><table>",
      r.delta0, r.alpha0,
      a.options.alpha0 > 0 ? "as given" : ("the \u0160id\u00e1k level of \u03b1 = " + level(a.options.alpha)).c_str(),
      level(r.power).c_str());
  put(out, "<tr><th>sum of the redundancy numbers, \u03a3 r</th><td>%s</td></tr>",
      fixed(r.redundancy_sum, 4).c_str());
  put(out, "<tr><th>equal to f = %d (to 1e\u22126 f)</th><td>%s</td></tr>", f,
      r.sum_checked ? "<b class=\"ok\">yes</b>" : "<b class=\"no\">no</b>");
  put(out, "<tr><th>uncontrolled, r &lt; %s</th><td>%zu</td></tr>", level(uncontrolled_below).c_str(), r.uncontrolled.size());
  put(out, "<tr><th>weakly controlled, r &lt; %s</th><td>%zu</td></tr></table>", level(a.options.weak).c_str(),
      r.weak.size());

  // Observation numbers are 1 .. n in the order of the observations.
  if (!r.uncontrolled.empty()) {
    out += "<p class=\"warn\">Uncontrolled: ";
    // The stored values are observation numbers, so 1 is subtracted to reach the position: number
    // 7 is s.observations[6].
    for (size_t k = 0; k < r.uncontrolled.size() && k < named_uncontrolled; ++k)
      out += (k ? ", " : "") + std::to_string(r.uncontrolled[k]) + " (" +
             escaped(observation_name(s.observations[r.uncontrolled[k] - 1])) + ")";
    // With 42 uncontrolled observations, 30 are named and this adds "and 12 more".
    if (r.uncontrolled.size() > named_uncontrolled) put(out, " and %zu more", r.uncontrolled.size() - named_uncontrolled);
    put(out, ". A blunder in %s is invisible: no test can find it, and it goes whole into the coordinates.</p>",
        r.uncontrolled.size() == 1 ? "it" : "any of them");
  }

  // Positions are sorted, not the records themselves, so that one position still leads to both the
  // observation and its figures.
  std::vector<size_t> order(r.observations.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const size_t listed = std::min(weakest_listed, order.size());
  // Only the first few places need to be in order. The limit taken by std::min keeps the middle
  // iterator within the range when a solution has fewer observations than the list may show.
  std::partial_sort(order.begin(), order.begin() + static_cast<long>(listed), order.end(),
                    [&](size_t i, size_t j) { return r.observations[i].redundancy < r.observations[j].redundancy; });
  out += "<p>The weakest observations:</p><table class=\"list\"><tr><th>#</th><th>observation</th><th>r</th>"
         "<th>MDB</th></tr>";
  for (size_t k = 0; k < listed; ++k) {
    const results::ObservationResult& o = s.observations[order[k]];
    const ObservationReliability& rel = r.observations[order[k]];
    put(out, "<tr%s><td>%d</td><td class=\"l\">%s</td><td>%s</td><td>%s</td></tr>", rel.uncontrolled ? " class=\"suspect\"" : "",
        o.number, escaped(observation_name(o)).c_str(), redundancy_text(rel.redundancy).c_str(), mdb_text(o, rel).c_str());
  }
  out += "</table>";

  // The largest MDB of each type, in the order of the types.
  std::vector<int> largest(results::observation_types + 1, -1);
  // The vector is indexed by type, which runs from 1, so slot 0 stays spare; -1 marks a type for
  // which no MDB has been found yet.
  for (size_t i = 0; i < r.observations.size(); ++i) {
    if (!given(r.observations[i].mdb)) continue;
    int& at = largest[s.observations[i].type];
    // The strict comparison keeps the earlier observation when two have the same MDB.
    if (at < 0 || r.observations[i].mdb > r.observations[at].mdb) at = static_cast<int>(i);
  }
  out += "<p>The largest MDB of each type:</p><table class=\"list\"><tr><th>type</th><th>#</th><th>stations</th>"
         "<th>MDB</th><th>r</th></tr>";
  for (int type = 1; type <= results::observation_types; ++type) {
    // A type that does not occur, or whose observations all lack an MDB, gets no row.
    if (largest[type] < 0) continue;
    const results::ObservationResult& o = s.observations[largest[type]];
    const ObservationReliability& rel = r.observations[largest[type]];
    put(out, "<tr><td class=\"l\">%s</td><td>%d</td><td>%d\u00a0\u2192\u00a0%d</td><td>%s</td><td>%s</td></tr>",
        results::type_name(type), o.number, o.from, o.to, mdb_text(o, rel).c_str(), redundancy_text(rel.redundancy).c_str());
  }
  out += "</table>";

  // Stays at -1 when no observation has an external effect, and the paragraph below is then left
  // out.
  int strongest = -1;
  for (size_t i = 0; i < r.observations.size(); ++i)
    if (given(r.observations[i].external_mm) &&
        (strongest < 0 || r.observations[i].external_mm > r.observations[strongest].external_mm))
      strongest = static_cast<int>(i);
  if (strongest >= 0) {
    const results::ObservationResult& o = s.observations[strongest];
    const ObservationReliability& rel = r.observations[strongest];
    // The external figures were already multiplied by delta0 in reliability, so they are the
    // effect of an error of one whole MDB and are printed without further scaling.
    put(out,
        "<p>The largest effect of an undetected error: one MDB (%s) in observation %d (%s) would move station %d by "
        "<b>%s mm</b> (%s mm horizontally).</p>",
        mdb_text(o, rel).c_str(), o.number, escaped(observation_name(o)).c_str(), rel.external_station,
        fixed(rel.external_mm, 1).c_str(), fixed(rel.external_horizontal_mm, 1).c_str());
  }
  out += "<p class=\"rule\">Hover over an observation in the plan for its r, w, MDB and the station an error of one "
         "MDB would move most; over a station for the largest such effect on it.</p></section>";
}

}  // namespace geofit::view::page
