// The page's reliability, variance factors and relative precision, on runs whose figures are
// known from elsewhere: in HILLNET the one zenith angle to station 4 alone gives its height (r = 0,
// uncontrolled); Sum r = f; the variance factor of a type times its redundancy is its share of
// Omega in the report's errors; a pair with the fixed station 1 has the other station's own
// ellipse, so a tolerance fails it where the report's ellipse says; a generated network with a
// 20 cc blunder that data snooping misses states that observation's MDB, at least delta0 sigma.
// In a plan too dense to set the observations of a pair side by side, every observation's tooltip
// can still be pointed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "finished_run.h"
#include "run_command.h"
#include "temp_dir.h"
#include "engine/engine.h"
#include "results/results.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace gv = geofit::view;
namespace ge = geofit::engine;

std::string unescaped(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, c] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::string(entity).size(), c);
  return text;
}

// The part of the page from `begin` to the next `end` after it ("" where `begin` is missing).
std::string between(const std::string& page, const std::string& begin, const std::string& end, size_t from = 0) {
  const size_t b = page.find(begin, from);
  if (b == std::string::npos) return "";
  const size_t e = page.find(end, b + begin.size());
  return page.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The observation lines of the plan: their path data and tooltips (unescaped).
struct PlanLine {
  std::string d, title;
};
std::vector<PlanLine> observation_lines(const std::string& page) {
  const std::string layer = between(page, "<g class=\"obs\">", "</g>");
  std::vector<PlanLine> out;
  const std::regex path(R"re(<path class="o\d" d="([^"]*)"><title>([^<]*)</title></path>)re");
  for (std::sregex_iterator it(layer.begin(), layer.end(), path), end; it != end; ++it)
    out.push_back({(*it)[1], unescaped((*it)[2])});
  return out;
}

// The tooltip text of observation `number` (its block from "N: " to the next blank line) and the
// whole tooltip of the line that holds it.
struct ObservationTip {
  std::string block, line;
  std::string d;
};
ObservationTip observation_tip(const std::string& page, int number) {
  const std::string head = std::to_string(number) + ": ";
  for (const PlanLine& l : observation_lines(page)) {
    size_t at = l.title.rfind(head, 0) == 0 ? 0 : l.title.find("\n\n" + head);
    if (at == std::string::npos) continue;
    if (at > 0) at += 2;
    return {l.title.substr(at, l.title.find("\n\n", at) - at), l.title, l.d};
  }
  return {};
}

// The semi-major axis of the ellipse of a 2 x 2 covariance (mm), the closed form.
double semi_major(double cxx, double cyy, double cxy) {
  return std::sqrt((cxx + cyy) / 2 + std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy));
}

// HILLNET with station 1 fixed and 5 fixed in x, with data snooping, its report as printed and its
// full solution.
struct ReliabilityPage : ::testing::Test {
  TempDir dir;
  rs::Run printed, run;
  std::vector<ge::SolutionFigures> figures;
  void SetUp() override {
    finish_example_run("NET", example_fixed_datum, true);
    printed = run = rs::read_run(dir.path(), "NET");
    geofit::clean_up(true);
    figures = ge::full_solution(run, gv::joined_pairs(run));
  }
  std::string page(const gv::Options& options) const { return gv::html_page(gv::analyse(run, figures, options)); }
};

TEST_F(ReliabilityPage, TheOneZenithAngleToStation4IsSaidToBeUncontrolled) {
  // Nothing else of the project reaches the height of station 4: a zenith angle, a spatial
  // distance or a height difference.
  std::vector<int> height_of_4;
  for (const rs::ObservationResult& o : printed.report.solutions[0].observations)
    if ((o.from == 4 || o.to == 4) && o.type >= 4) height_of_4.push_back(o.number);
  ASSERT_EQ(height_of_4, std::vector<int>{42});
  const rs::ObservationResult& zenith = printed.report.solutions[0].observations[41];
  ASSERT_EQ(zenith.type, 5);
  EXPECT_FALSE(rs::given(zenith.ti)) << "the report gives it no test value";

  const std::string p = page({});
  const std::string panel = between(p, "<section class=\"panel\"><h3>Reliability", "</section>");
  ASSERT_FALSE(panel.empty());
  EXPECT_NE(panel.find("Uncontrolled: 42 (zenith angle 5 \u2192 4). A blunder in it is invisible"), std::string::npos)
      << panel;
  EXPECT_NE(panel.find("<tr><th>uncontrolled, r &lt; 0.01</th><td>1</td></tr>"), std::string::npos);
  // First among the weakest, without an MDB.
  const std::string weakest = between(panel, "The weakest observations:", "</table>");
  EXPECT_NE(weakest.find("<tr class=\"suspect\"><td>42</td><td class=\"l\">zenith angle 5 \u2192 4</td><td>0.000</td>"
                         "<td>none (uncontrolled)</td></tr>"),
            std::string::npos)
      << weakest;
  const size_t first_row = weakest.find("<tr class=\"suspect\"><td>42</td>");
  EXPECT_EQ(weakest.rfind("<tr", first_row - 1), weakest.find("<tr><th>#"));

  const ObservationTip tip = observation_tip(p, 42);
  EXPECT_NE(tip.block.find("\nr 0.000: uncontrolled, a blunder in it is invisible"), std::string::npos) << tip.block;
  EXPECT_EQ(tip.block.find("MDB"), std::string::npos) << tip.block;
  // Drawn as uncontrolled in the first solution's layer, and named so in its legend.
  const std::string layer = between(p, "<g class=\"sol s1\">", "<g class=\"stations\">");
  const std::string uncontrolled = between(layer, "<path class=\"unc\" d=\"", "\"/>");
  ASSERT_FALSE(tip.d.empty());
  EXPECT_NE(uncontrolled.find(tip.d), std::string::npos) << tip.d << " not in " << uncontrolled;
  EXPECT_NE(between(p, "<g class=\"legend\"", "</g></g>", p.find("<g class=\"sol s1\">")).find("uncontrolled, r &lt; 0.01 (1)"),
            std::string::npos);
}

TEST_F(ReliabilityPage, TheRedundancyNumbersSumToFAndTheVarianceFactorsShareOmega) {
  const std::string p = page({});
  const rs::Solution& s = printed.report.solutions[0];
  ASSERT_EQ(s.statistics.dof, 24);
  const std::string panel = between(p, "<section class=\"panel\"><h3>Reliability", "</section>");
  EXPECT_NE(panel.find("<th>sum of the redundancy numbers, \u03a3 r</th><td>24.0000</td>"), std::string::npos) << panel;
  EXPECT_NE(panel.find("<th>equal to f = 24 (to 1e\u22126 f)</th><td><b class=\"ok\">yes</b></td>"), std::string::npos);

  // Omega of each type from the report's printed errors and the project's standard errors, and
  // how far the errors' rounding to 0.005 can move it.
  std::map<std::string, double> omega, rounding;
  std::map<std::string, int> count;
  for (const rs::ObservationResult& o : s.observations) {
    omega[rs::type_name(o.type)] += (o.error / o.mse) * (o.error / o.mse);
    rounding[rs::type_name(o.type)] += (2 * std::fabs(o.error) + 0.005) * 0.005 / (o.mse * o.mse);
    ++count[rs::type_name(o.type)];
  }
  const std::string table = between(p, "<h3>Variance factors by type</h3>", "</table>");
  const std::regex row(
      "<tr><td class=\"l\">([a-z ]+)</td><td>(\\d+)</td><td>([0-9.]+)</td><td>[0-9.]+\u00a0%</td><td>([0-9.]+)</td>"
      "<td>([0-9.]+)\u00a0\u2026\u00a0([0-9.]+)</td><td>(<b class=\"ok\">accepted</b>|<b class=\"no\">rejected</b>: "
      "(optimistic|pessimistic))</td></tr>");
  double redundancy = 0;
  std::set<std::string> types;
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string type = m[1];
    const double r = std::stod(m[3]), factor = std::stod(m[4]), lower = std::stod(m[5]), upper = std::stod(m[6]);
    types.insert(type);
    EXPECT_EQ(std::stoi(m[2]), count[type]) << type;
    // The factor to 3 decimals and the redundancy to 2 hold Omega of the type to their rounding.
    EXPECT_NEAR(factor * r, omega[type], 0.0005 * r + 0.005 * factor + rounding[type]) << type;
    redundancy += r;
    if (factor > upper)
      EXPECT_EQ(m[8], "optimistic") << type;
    else if (factor < lower)
      EXPECT_EQ(m[8], "pessimistic") << type;
    else
      EXPECT_EQ(m[7], "<b class=\"ok\">accepted</b>") << type;
  }
  EXPECT_EQ(types.size(), count.size()) << table;
  EXPECT_NEAR(redundancy, 24, 0.005 * static_cast<double>(types.size()));
}

TEST_F(ReliabilityPage, PairsWithTheFixedStationFailTheToleranceWhereTheStationsOwnEllipseDoes) {
  gv::Options o;
  o.tolerance_mm = 7;
  const std::string p = page(o);
  const int f = printed.report.solutions[0].statistics.dof;
  // k = sqrt(2 F(0.95; 2, f)), and F(p; 2, f) = f/2 ((1 - p)^(-2/f) - 1).
  const double k = std::sqrt(f * (std::pow(0.05, -2.0 / f) - 1));
  char k_text[32];
  std::snprintf(k_text, sizeof k_text, "(k = %.3f)", k);
  const std::string panel = between(p, "<section class=\"panel\"><h3>Relative precision of pairs", "</section>");
  EXPECT_NE(panel.find(k_text), std::string::npos) << panel;

  // The pairs the observations join, counted here from the report.
  std::set<std::pair<int, int>> joined;
  for (const rs::ObservationResult& obs : printed.report.solutions[0].observations) {
    joined.insert({std::min(obs.from, obs.to), std::max(obs.from, obs.to)});
    if (obs.type == 2) joined.insert({std::min(obs.from, obs.third), std::max(obs.from, obs.third)});
  }
  std::set<std::pair<int, int>> failed;
  const std::regex row("<tr class=\"suspect\"><td>(\\d+)</td><td>(\\d+)</td>");
  const std::string table = between(panel, "<table class=\"list\">", "</table>");
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    const int a = std::stoi((*it)[1]), b = std::stoi((*it)[2]);
    failed.insert({std::min(a, b), std::max(a, b)});
  }
  char pass_text[64];
  std::snprintf(pass_text, sizeof pass_text, "<b>%zu of %zu pairs pass</b>", joined.size() - failed.size(), joined.size());
  EXPECT_NE(panel.find(pass_text), std::string::npos) << panel;

  const std::string layer = between(p, "<g class=\"sol s1\">", "<g class=\"stations\">");
  int checked = 0, fails = 0;
  for (const auto& pair : joined) {
    if (pair.first != 1) continue;
    const rs::StationResult& st = printed.report.solutions[0].stations[static_cast<size_t>(pair.second - 1)];
    ASSERT_EQ(st.code, pair.second);
    if (st.fixed) continue;
    const double tested = k * semi_major(st.cov[0][0], st.cov[1][1], st.cov[0][1]);
    if (std::fabs(tested - 7) < 0.02) continue;  // too near to tell at the print's rounding
    const bool fails_here = tested > 7;
    EXPECT_EQ(failed.count(pair) > 0, fails_here) << "pair 1-" << pair.second << ": " << tested << " mm";
    // In the plan: red where it fails.
    const std::regex drawn("<ellipse class=\"rel( fail)?\"[^>]*><title>Pair (1\u2013" + std::to_string(pair.second) +
                           "|" + std::to_string(pair.second) + "\u20131),");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(layer, m, drawn)) << "pair 1-" << pair.second << " not drawn";
    EXPECT_EQ(m[1].matched, fails_here) << "pair 1-" << pair.second;
    ++checked;
    fails += fails_here;
  }
  // 1-2 (a 3.12 mm) and 1-6 (2.99 mm) fail 7 mm at k = 2.609, 1-7 and 1-9 pass.
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(fails, 2);
}

// A generated network adjusted free with data snooping, the first zenith angle observed 20 cc
// too large.
TEST(GeneratedNetworkPage, AMissedBlunderOf20ccHasItsMdbAboveItSaidPlainly) {
  TempDir dir;
  ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "150", "3", "NET"}).status, 0);
  std::istringstream in(dir.read("NET.obn"));
  std::string obn;
  int planted = 0;
  double sigma = 0;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::istringstream fields(lines[n]);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (!planted && f.size() == 8 && f[5] == "5") {  // from, to, 0, value, m.s.e., type 5, heights
      char value[32];
      const int decimals = static_cast<int>(f[3].size() - f[3].find('.') - 1);
      std::snprintf(value, sizeof value, "%.*f", decimals, std::stod(f[3]) + 0.0020);
      f[3] = value;
      planted = static_cast<int>(n) + 1;
      sigma = std::stod(f[4]);
    }
    for (size_t k = 0; k < f.size(); ++k) obn += (k ? " " : "") + f[k];
    obn += "\n";
  }
  ASSERT_GT(planted, 0);
  dir.write("NET.obn", obn);
  finish_run("NET", free_datum, true);
  rs::Run run = rs::read_run(dir.path(), "NET");
  geofit::clean_up(true);
  const std::vector<ge::SolutionFigures> figures = ge::full_solution(run, gv::joined_pairs(run));
  const gv::Analysis a = gv::analyse(run, figures, {});
  const rs::ObservationResult& o = run.report.solutions[0].observations[static_cast<size_t>(planted - 1)];
  ASSERT_EQ(o.number, planted);
  ASSERT_EQ(o.type, 5);
  const std::vector<int>& flagged = a.solutions[0].snooping.flagged;
  ASSERT_EQ(std::find(flagged.begin(), flagged.end(), planted - 1), flagged.end()) << "snooping found it";

  // delta0 at the Sidak level of 0.05 over the tested observations and the power 0.80; with r <= 1
  // the MDB is at least delta0 sigma.
  int tested = 0;
  for (const rs::ObservationResult& t : run.report.solutions[0].observations) tested += rs::given(t.ti);
  const double alpha0 = 1 - std::pow(0.95, 1.0 / tested);
  const boost::math::normal z;
  const double delta0 = boost::math::quantile(z, 1 - alpha0 / 2) + boost::math::quantile(z, 0.80);

  const std::string p = gv::html_page(a);
  const ObservationTip tip = observation_tip(p, planted);
  double mdb = 0;
  const size_t at = tip.block.find(", MDB ");
  ASSERT_NE(at, std::string::npos) << tip.block;
  ASSERT_EQ(std::sscanf(tip.block.c_str() + at, ", MDB %lf cc", &mdb), 1) << tip.block;
  EXPECT_GE(mdb, delta0 * sigma - 0.05) << tip.block;
  EXPECT_GT(mdb, 20) << tip.block;
  EXPECT_NE(tip.line.find("An error smaller than an observation's MDB can pass data snooping unseen."), std::string::npos)
      << tip.line;
}

// A network of 32 x 32 stations 100 m apart, each joined to its east and north neighbours by a
// horizontal distance and a height difference: too dense a plan to set them side by side.
rs::Run grid_run() {
  constexpr int side = 32;
  rs::Run run;
  run.report.project = "GRID";
  run.report.free_network = true;
  rs::Solution s;
  s.number = 1;
  s.statistics.dof = 100;
  for (int i = 0; i < side * side; ++i) {
    rs::StationResult st;
    st.code = i + 1;
    st.adjusted[0] = 1000 + 100.0 * (i % side), st.adjusted[1] = 5000 + 100.0 * (i / side), st.adjusted[2] = 100;
    for (int c = 0; c < 3; ++c) {
      st.correction[c] = 0;
      for (int e = 0; e < 3; ++e) st.cov[c][e] = c == e ? 4 : 0;
    }
    s.stations.push_back(st);
  }
  for (int i = 0; i < side * side; ++i) {
    for (int neighbour : {i % side + 1 < side ? i + 1 : -1, i + side < side * side ? i + side : -1}) {
      if (neighbour < 0) continue;
      for (int type : {3, 6}) {
        rs::ObservationResult o;
        o.number = static_cast<int>(s.observations.size()) + 1;
        o.from = i + 1, o.to = neighbour + 1, o.type = type;
        o.observed = type == 3 ? 100 : 0, o.mse = 0.5, o.error = 0.1 * (o.number % 7 - 3), o.adjusted = o.observed;
        s.observations.push_back(o);
      }
    }
  }
  run.report.solutions.push_back(s);
  return run;
}

TEST(DensePlanOfObservations, EachPairIsOneLineWhoseTooltipHoldsEveryObservationOfIt) {
  const rs::Run run = grid_run();
  const std::string p = gv::html_page(gv::analyse(run, {}, {}));
  // The stations stand too close for their codes: the plan is a dense one.
  ASSERT_EQ(between(p, "<g class=\"stations\">", "<g class=\"legend\"").find("<text"), std::string::npos);
  const std::vector<PlanLine> lines = observation_lines(p);
  std::set<std::string> drawn;
  std::multiset<int> numbers;
  for (const PlanLine& l : lines) {
    EXPECT_TRUE(drawn.insert(l.d).second) << "two lines on one another at " << l.d;
    // The tooltip's blocks, one an observation, each beginning with its number.
    for (size_t at = 0;;) {
      numbers.insert(std::stoi(l.title.substr(at)));
      const size_t next = l.title.find("\n\n", at);
      if (next == std::string::npos) break;
      at = next + 2;
    }
  }
  const size_t n = run.report.solutions[0].observations.size();
  EXPECT_EQ(lines.size(), n / 2);
  ASSERT_EQ(numbers.size(), n);
  for (size_t k = 1; k <= n; ++k) EXPECT_EQ(numbers.count(static_cast<int>(k)), 1u) << "observation " << k;
}

}  // namespace
