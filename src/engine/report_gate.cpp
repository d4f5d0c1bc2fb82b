// first_difference: the recomputed report against the printed one, figure by figure at the
// digits the report prints, in the order of the report.
#include <string>

#include "engine/engine.h"

namespace geofit::engine {
namespace {

using results::given;

// Both figures were read from the same layout, so equal digits read as the same double; a
// figure the report leaves out ("-") must be left out in both.
bool same(double a, double b) { return given(a) == given(b) && (!given(a) || a == b); }

// A figure that was not given becomes "-", so a message can set a dash against a number when only
// one report has the figure.
std::string shown(double v, int decimals) { return given(v) ? results::fixed(v, decimals) : "-"; }

// Keeps the first difference only: an empty text means none so far, so the order of the calls to
// note decides which one is reported.
struct Difference {
  std::string text;
  void note(const std::string& file, int line, const std::string& what, double printed, double recomputed,
            int decimals) {
    // The doubles are compared exactly; decimals only shapes the message, so 1.23 against 1.24
    // with 2 decimals reads "is 1.23, recomputed 1.24".
    if (!text.empty() || same(printed, recomputed)) return;
    text = file + " line " + std::to_string(line) + ": " + what + " is " + shown(printed, decimals) + ", recomputed " +
           shown(recomputed, decimals);
  }
};

const char* const axis[3] = {"x", "y", "z"};

// Stations are paired by position, and the message takes code and line from the printed report p.
void compare_stations(const results::Solution& p, const results::Solution& r, const std::string& file, Difference& d) {
  for (size_t s = 0; s < p.stations.size() && s < r.stations.size(); ++s) {
    const results::StationResult& a = p.stations[s];
    const results::StationResult& b = r.stations[s];
    const std::string of = " of station " + std::to_string(a.code);
    for (int c = 0; c < 3; ++c) d.note(file, a.table_line + 1, axis[c] + of, a.adjusted[c], b.adjusted[c], 3);
    for (int c = 0; c < 3; ++c)
      d.note(file, a.table_line + 1, std::string("the correction of ") + axis[c] + of, a.correction[c], b.correction[c], 2);
  }
}

void compare_observations(const results::Solution& p, const results::Solution& r, const std::string& file,
                          Difference& d) {
  for (size_t o = 0; o < p.observations.size() && o < r.observations.size(); ++o) {
    const results::ObservationResult& a = p.observations[o];
    const results::ObservationResult& b = r.observations[o];
    const std::string of = " of observation " + std::to_string(a.number);
    d.note(file, a.line, "the error" + of, a.error, b.error, 2);
    d.note(file, a.line, "the adjusted value" + of, a.adjusted, b.adjusted, 4);
    d.note(file, a.line, "ti" + of, a.ti, b.ti, 2);
  }
}

void compare_statistics(const results::Statistics& a, const results::Statistics& b, const std::string& file,
                        Difference& d) {
  d.note(file, a.line, "the a-posteriori variance", a.variance, b.variance, 4);
  d.note(file, a.line + 1, "the a-posteriori st.deviation", a.sigma0, b.sigma0, 4);
  d.note(file, a.line + 2, "the sum of weighted error squares", a.omega, b.omega, 4);
  d.note(file, a.line + 3, "the degrees of freedom", a.dof, b.dof, 0);
  // A zero f_line in the printed statistics skips the F-test.
  if (a.f_line) d.note(file, a.f_line, "the statistic for the F-test", a.f_statistic, b.f_statistic, 2);
}

void compare_covariances(const results::Solution& p, const results::Solution& r, const std::string& file,
                         Difference& d) {
  for (size_t s = 0; s < p.stations.size() && s < r.stations.size(); ++s) {
    const results::StationResult& a = p.stations[s];
    const results::StationResult& b = r.stations[s];
    // Only the triangle up to the diagonal is compared, one matrix row per report line. Row 2
    // gives C(x,z), C(y,z) and C(z,z) at matrix_line + 2, read from cov[0][2], cov[1][2] and
    // cov[2][2].
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col <= row; ++col)
        d.note(file, a.matrix_line + row,
               std::string("C(") + axis[col] + "," + axis[row] + ") of station " + std::to_string(a.code),
               a.cov[col][row], b.cov[col][row], 3);
  }
}

}  // namespace

// Returns an empty string when no compared figure differs, otherwise one message.
std::string first_difference(const results::Report& printed, const results::Report& recomputed,
                             const std::string& file) {
  if (printed.solutions.size() != recomputed.solutions.size())
    return file + ": it has " + std::to_string(printed.solutions.size()) + " solutions, recomputed " +
           std::to_string(recomputed.solutions.size());
  Difference d;
  for (size_t k = 0; k < printed.solutions.size() && d.text.empty(); ++k) {
    const results::Solution& p = printed.solutions[k];
    const results::Solution& r = recomputed.solutions[k];
    // The sizes must agree before the figures are compared: the loops below stop at the shorter
    // list and would pass over the surplus entries in silence.
    if (p.stations.size() != r.stations.size() || p.observations.size() != r.observations.size() ||
        p.snooping != r.snooping)
      return file + " line " + std::to_string(p.line) + ": solution " + std::to_string(p.number) +
             " is not the one recomputed";
    // These calls keep the order of the report, because the first difference noted is the one
    // returned.
    compare_stations(p, r, file, d);
    compare_observations(p, r, file, d);
    compare_statistics(p.statistics, r.statistics, file, d);
    compare_covariances(p, r, file, d);
  }
  return d.text;
}

}  // namespace geofit::engine
