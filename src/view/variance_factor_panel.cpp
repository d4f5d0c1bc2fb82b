// write_variance_factor_panel: the variance factor of each type of observation, so that a reader
// sees whose a-priori standard errors are too small or too large.
#include "view/page.h"

namespace geofit::view::page {

// Appends one HTML table for the solution at index `view`, a row for each variance component, and
// nothing at all when there are none. `view` has to be a valid index into a.solutions. The figures
// come ready from the analysis; only the share of f is worked out here.
void write_variance_factor_panel(std::string& out, const Analysis& a, int view) {
  const SolutionAnalysis& sa = a.solutions[view];
  if (sa.variance_components.empty()) return;
  const int f = sa.solution->statistics.dof;
  out += "<section class=\"panel\"><h3>Variance factors by type</h3><table class=\"list\"><tr><th>type</th><th>n</th>"
         "<th>\u03a3 r</th><th>share of f</th><th>factor \u03c3\u0302\u00b2</th><th>interval (approximate)</th>"
         "<th>verdict</th></tr>";
  for (const VarianceComponent& g : sa.variance_components) {
    // A redundancy of 4.5 with f = 12 shows as 37.5 %; without degrees of freedom a dash avoids
    // the division by zero. The temporary strings live until put returns.
    put(out, "<tr><td class=\"l\">%s</td><td>%d</td><td>%s</td><td>%s</td>", results::type_name(g.type), g.count,
        fixed(g.redundancy, 2).c_str(), f > 0 ? (fixed(100 * g.redundancy / f, 1) + "\u00a0%").c_str() : "-");
    // Both branches fill the last three of the seven columns. A rejected factor that is not above
    // the upper bound must lie below the lower one, hence pessimistic.
    if (g.defined)
      put(out, "<td>%s</td><td>%s\u00a0\u2026\u00a0%s</td><td>%s%s</td></tr>", fixed(g.variance_factor, 3).c_str(),
          fixed(g.lower, 3).c_str(), fixed(g.upper, 3).c_str(), verdict(g.accepted),
          g.accepted ? "" : g.variance_factor > g.upper ? ": optimistic" : ": pessimistic");
    else
      out += "<td colspan=\"3\" class=\"l\">none: no redundancy of its own</td></tr>";
  }
  put(out,
      "</table><p class=\"rule\">\u03c3\u0302\u00b2 = \u03a3 p v\u00b2 / \u03a3 r over the observations of one type. "
      "Above 1, the a-priori standard errors of that type are optimistic (too small); below 1, pessimistic (too "
      "large). The interval is \u03c7\u00b2(%s; \u03a3 r) / \u03a3 r \u2026 \u03c7\u00b2(%s; \u03a3 r) / \u03a3 r: "
      "approximate, since \u03a3 r is no whole number and the types are not independent.</p></section>",
      level(a.options.alpha / 2).c_str(), level(1 - a.options.alpha / 2).c_str());
}

}  // namespace geofit::view::page
