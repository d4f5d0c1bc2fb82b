// report_sections: the sections of NAME-design.html below the plan: the targets and what fails
// them, the recommended observations, those that can be left out, and the simulation.
#include <cmath>

#include "view/page.h"
#include "design/design.h"

namespace geofit::design {
namespace {

using view::page::escaped;
using view::page::put;
using view::page::redundancy_text;

// Rows of the list of failures shown on the page; the JSON has every one.
constexpr size_t shown_failures = 40;

// The two station codes keep the order of the observation, from the instrument's end to the
// target, as the arrow shows.
std::string observation_text(int type, int from, int to) {
  return std::string(results::type_name(type)) + " " + std::to_string(from) + " \u2192 " + std::to_string(to);
}

// Joins the types that have a figure, each behind its number: with types 1 and 3 given, the second
// of them infinite, the text has the form "1: 12.3 unit, 3: none (uncontrolled)". The no-break
// space keeps a value and its unit on one line.
std::string mdb_text(const std::array<double, 7>& mdb) {
  std::string text;
  for (int t = 1; t <= results::observation_types; ++t)
    if (results::given(mdb[static_cast<size_t>(t)]))
      text += (text.empty() ? "" : ", ") + std::to_string(t) + ": " +
              (std::isfinite(mdb[static_cast<size_t>(t)])
                   ? results::fixed(mdb[static_cast<size_t>(t)], 1) + "\u00a0" + results::error_unit(t)
                   : std::string("none (uncontrolled)"));
  return text.empty() ? "-" : text;
}

// Gives the bare number, since the column heads already name the unit.
std::string mm(double v) { return results::given(v) ? results::fixed(v, 1) : "-"; }

// Each of the three ways out closes the section it opened, so a new early return must append the
// closing tag as well.
void write_targets(std::string& out, const Report& report) {
  const Targets& t = report.targets;
  // The confidence is held as a fraction: 0.95 becomes "95.0 %".
  const std::string p = results::fixed(100 * report.confidence, 1) + "\u00a0%";
  out += "<section class=\"panel\"><h3>Targets</h3>";
  // This case must leave early: without targets the list of failures is empty, and the text
  // further down would claim that every target is met.
  if (!t.any()) {
    out += "<p>None set (--target-ellipse, --target-relative, --min-redundancy, --max-mdb).</p></section>";
    return;
  }
  out += "<table>";
  if (results::given(t.ellipse_mm))
    put(out, "<tr><th>semi-major axis of every station's %s confidence ellipse</th><td>\u2264 %s mm</td></tr>",
        p.c_str(), results::fixed(t.ellipse_mm, 1).c_str());
  if (results::given(t.relative_mm))
    put(out, "<tr><th>relative %s ellipse of every observed pair</th><td>\u2264 %s mm + %s ppm</td></tr>", p.c_str(),
        results::fixed(t.relative_mm, 1).c_str(), results::fixed(t.relative_ppm, 1).c_str());
  if (results::given(t.min_redundancy))
    put(out, "<tr><th>redundancy number of every observation</th><td>\u2265 %s</td></tr>",
        results::fixed(t.min_redundancy, 2).c_str());
  // The MDB targets are set type by type, and each row takes the unit that belongs to its type.
  for (int type = 1; type <= results::observation_types; ++type)
    if (results::given(t.max_mdb[static_cast<size_t>(type)]))
      put(out, "<tr><th>MDB of every %s</th><td>\u2264 %s %s</td></tr>", results::type_name(type),
          results::fixed(t.max_mdb[static_cast<size_t>(type)], 1).c_str(), results::error_unit(type));
  out += "</table>";
  const std::vector<Shortfall>& failing = report.assessment.failing;
  if (failing.empty()) {
    out += "<p class=\"good\">The plan meets every target.</p></section>";
    return;
  }
  // The count is of failed items, not of observations: one observation that misses both its
  // redundancy and its MDB target counts twice. The endings follow the number, "1 item of the plan
  // fails" but "3 items of the plan fail".
  put(out, "<h3>What fails, worst first</h3><p class=\"warn\">%zu item%s of the plan fail%s a target.</p>",
      failing.size(), failing.size() == 1 ? "" : "s", failing.size() == 1 ? "s" : "");
  out += "<table class=\"list\"><tr><th>target</th><th>what</th><th>value</th><th>target</th><th>beyond</th></tr>";
  // The list arrives sorted by excess from shortfalls, so cutting it after the first rows keeps
  // the worst ones.
  for (size_t k = 0; k < failing.size() && k < shown_failures; ++k) {
    const Shortfall& f = failing[k];
    std::string what, unit = "mm";
    if (f.target == "ellipse") {
      what = "station " + std::to_string(f.station);
    } else if (f.target == "relative") {
      what = "pair " + std::to_string(f.from) + " \u2013 " + std::to_string(f.to);
    } else {
      what = "observation " + std::to_string(f.observation) + ": " + observation_text(f.type, f.from, f.to);
      // An MDB is in the unit of its observation type, and a redundancy number has no unit. The
      // default of mm is left for the two kinds of ellipse.
      unit = f.target == "mdb" ? results::error_unit(f.type) : "";
    }
    // Redundancy targets are small fractions, so 0.25 needs its second decimal. The redundancy
    // value itself goes through redundancy_text, which does its own rounding.
    const int decimals = f.target == "redundancy" ? 2 : 1;
    // The temporary strings behind the c_str() pointers live until this call ends, so they have to
    // be built inside the argument list. An excess of 0.25 is shown as "25 %", and an infinite
    // one, from an observation without redundancy, as "no control".
    put(out, "<tr><td class=\"l\">%s</td><td class=\"l\">%s</td><td>%s %s</td><td>%s %s</td><td>%s</td></tr>",
        f.target.c_str(), escaped(what).c_str(), f.target == "redundancy" ? redundancy_text(f.value).c_str() : results::fixed(f.value, decimals).c_str(),
        unit.c_str(), results::fixed(f.target_value, decimals).c_str(), unit.c_str(),
        std::isfinite(f.excess) ? (results::fixed(100 * f.excess, 0) + "\u00a0%").c_str() : "no control");
  }
  out += "</table>";
  // The subtraction is unsigned and relies on the test before it; 47 failures give "and 7 more".
  if (failing.size() > shown_failures)
    put(out, "<p class=\"rule\">and %zu more (NAME-design.json has them all).</p>", failing.size() - shown_failures);
  out += "</section>";
}

// Writes four cells in the order of figure_heads, so the two must change together. The row stays
// open, and the caller adds the cells in front and the closing tag.
void write_figures(std::string& out, const PlanFigures& f) {
  put(out, "<td>%s</td><td>%s</td><td>%s</td><td class=\"l\">%s</td>", mm(f.worst_ellipse_mm).c_str(),
      mm(f.worst_relative_mm).c_str(),
      results::given(f.min_redundancy) ? redundancy_text(f.min_redundancy).c_str() : "-", mdb_text(f.max_mdb).c_str());
}

const char* const figure_heads =
    "<th>worst ellipse mm</th><th>worst relative mm</th><th>smallest r</th><th>largest MDB by type</th>";

// An empty list of steps has two meanings, told apart by the failures of the plan: either nothing
// fails, or something does and no candidate helps.
void write_recommendation(std::string& out, const Report& report, const engine::PlannedProject& plan) {
  const Recommendation& rec = report.recommendation;
  out += "<section class=\"panel\"><h3>Recommended observations</h3>";
  if (rec.steps.empty()) {
    out += report.assessment.failing.empty() ? "<p>The plan meets the targets: nothing needs to be added.</p>"
                                             : "<p class=\"warn\">No candidate brings the plan nearer to the targets.</p>";
    out += "</section>";
    return;
  }
  put(out,
      "<p class=\"rule\">Added one at a time, each time the candidate that gains most toward the targets; the "
      "figures are those after it.</p><table class=\"list\"><tr><th>step</th><th>candidate (line)</th>%s</tr>",
      figure_heads);
  // Step 0 shows the figures before anything is added, so that the gain of the first step can be
  // read off against it.
  const PlanFigures& before = report.assessment.figures;
  out += "<tr><td>0</td><td class=\"l\">the plan as given</td>";
  write_figures(out, before);
  out += "</tr>";
  for (size_t k = 0; k < rec.steps.size(); ++k) {
    const Step& step = rec.steps[k];
    std::string what;
    // Two directions that open a set share one row, joined by "and", because their figures hold
    // only with both added. The JSON lists the same step as two items.
    for (int c : {step.index, step.with}) {
      if (c < 0) continue;
      const ObservationRecord& o = plan.candidates.at(static_cast<size_t>(c));
      what += (what.empty() ? "" : " and ") + observation_text(o.code, o.from, o.to) + " (" + std::to_string(o.line) + ")";
    }
    if (step.with >= 0) what += ", a new direction set";
    put(out, "<tr><td>%zu</td><td class=\"l\">%s</td>", k + 1, escaped(what).c_str());
    write_figures(out, step.after);
    out += "</tr>";
  }
  out += "</table>";
  // The verdict is on the plan with all the steps added, not on the plan as given.
  out += rec.met ? "<p class=\"good\">With these, the plan meets every target.</p>"
                 : "<p class=\"warn\">The candidates cannot meet every target: after the last one that helps, the "
                   "plan still fails.</p>";
  out += "</section>";
}

void write_dropped(std::string& out, const Report& report, const engine::PlannedProject& plan) {
  out += "<section class=\"panel\"><h3>Observations that can be left out</h3>";
  // The failures in the assessment belong to the plan as given, so they decide only when nothing
  // was recommended. Once there are steps, the result after the last one counts: a plan that fails
  // two targets but is mended by its steps passes here.
  const bool met = report.recommendation.steps.empty() ? report.assessment.failing.empty() : report.recommendation.met;
  if (!met) {
    out += "<p>None: the plan does not meet its targets.</p></section>";
    return;
  }
  // Reached with an empty list only when the search was asked for, since report_sections otherwise
  // leaves out the whole section.
  if (report.dropped.empty()) {
    out += "<p>None: every planned observation is needed for the targets.</p></section>";
    return;
  }
  put(out,
      "<p class=\"rule\">Left out one at a time while every target holds, the one that leaves the widest margin "
      "first; the figures are those after it.</p><table class=\"list\"><tr><th>step</th><th>observation "
      "(line of the .obn)</th>%s</tr>",
      figure_heads);
  for (size_t k = 0; k < report.dropped.size(); ++k) {
    // The index refers to the planned observations, not to the candidates that the recommendation
    // indexes.
    const ObservationRecord& o = plan.observations.at(static_cast<size_t>(report.dropped[k].index));
    put(out, "<tr><td>%zu</td><td class=\"l\">%s</td>", k + 1,
        escaped(observation_text(o.code, o.from, o.to) + " (" + std::to_string(o.line) + ")").c_str());
    write_figures(out, report.dropped[k].after);
    out += "</tr>";
  }
  // The total is of the planned observations alone, without any recommended candidates.
  put(out, "</table><p>%zu of %zu planned observations can be left out.</p></section>", report.dropped.size(),
      plan.observations.size());
}

void write_share(std::string& out, const char* what, const Share& s) {
  // Both bounds count as inside: an interval of 0.930 to 0.960 agrees with an expected 0.950, one
  // of 0.955 to 0.980 does not. Without trials there is nothing to judge, and the last cell shows
  // a dash.
  const bool inside = s.trials > 0 && s.expected >= s.lower && s.expected <= s.upper;
  put(out,
      "<tr><td class=\"l\">%s</td><td>%ld / %ld</td><td>%s</td><td>%s \u2026 %s</td><td>%s</td><td>%s</td></tr>",
      what, s.hits, s.trials, results::fixed(s.share, 3).c_str(), results::fixed(s.lower, 3).c_str(),
      results::fixed(s.upper, 3).c_str(), results::fixed(s.expected, 3).c_str(),
      s.trials == 0 ? "-" : inside ? "<span class=\"good\">as expected</span>" : "<span class=\"warn\">not as expected</span>");
}

void write_simulation(std::string& out, const Simulation& sim) {
  // This text is a format, so its percent sign is doubled. The closing paragraph is appended
  // directly and has a single one.
  put(out,
      "<section class=\"panel\"><h3>Simulation</h3><p class=\"rule\">%d sets of observations drawn from the plan "
      "with normal errors of their m.s.e. (seed %lu), each adjusted by the same engine.</p><table class=\"list\">"
      "<tr><th>share</th><th>hits</th><th>observed</th><th>95\u00a0%% interval</th><th>expected</th><th></th></tr>",
      sim.sets, sim.seed);
  write_share(out, "true positions inside their confidence ellipses", sim.ellipse_coverage);
  write_share(out, "true positions inside their confidence ellipsoids", sim.ellipsoid_coverage);
  write_share(out, "global tests of the variance factor accepted", sim.variance_test_accepted);
  write_share(out, "a planted error of one MDB found by data snooping", sim.detected);
  out += "</table><p class=\"rule\">Expected: the confidence of the regions; 1 \u2212 \u03b1 for the variance "
         "test; for the planted error the power of the test data snooping makes, Student's t with f \u2212 1 "
         "degrees of freedom, which comes near the MDB's \u03b2\u2080 (a test with \u03c3\u2080 known) only "
         "when f is large. The interval is the 95\u00a0% Clopper\u2013Pearson interval, at fewer trials where "
         "the stations of one set vary together.</p></section>";
}

}  // namespace

// Lays the sections out in two columns, the targets and recommendation on the left, the dropped
// observations and the simulation on the right. The column tags are opened and closed here, so a
// section that is left out does not upset the layout.
std::string report_sections(const Report& report, const engine::PlannedProject& plan) {
  std::string out = "<div class=\"panels\"><div>";
  write_targets(out, report);
  // Without candidate lines the section would say that no candidate helps, although none was
  // offered.
  if (!plan.candidate_lines.empty()) write_recommendation(out, report, plan);
  out += "</div><div>";
  // When the search was asked for but found nothing, the section still appears and gives the
  // reason.
  if (!report.dropped.empty() || report.dropped_asked) write_dropped(out, report, plan);
  if (report.simulated) write_simulation(out, report.simulation);
  out += "</div></div>\n";
  return out;
}

}  // namespace geofit::design
