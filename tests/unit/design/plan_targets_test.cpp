// The assessment of a plan against its targets: a station determined by two perpendicular
// distances from fixed stations (its ellipse by hand), and HILLNET, whose figures must be the
// view's figures of the same pre-analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "solved_plan.h"

namespace {

using namespace solved_plan;

constexpr double inf = std::numeric_limits<double>::infinity();

// Station 3 from 1 along +y (1 cm) and from 2 along +x (2 cm), its height from 1; 1 and 2 fixed.
const std::string corner_cor =
    "1 1000.000 800.000 100.000\n"
    "2 700.000 1000.000 100.000\n"
    "3 1000.000 1000.000 110.000\n";
const std::string corner_obn =
    "1 3 0 0 1.0 3 0 0\n"
    "2 3 0 0 2.0 3 0 0\n"
    "1 3 0 0 0.5 6 0 0\n";

TEST(PlanTargets, AStationOfTwoPerpendicularDistancesByHand) {
  const SolvedPlan plan = solve_plan(corner_cor, corner_obn, "1\n1\n7\n2\n7\n0\nn\n2\n");
  design::Targets targets;
  targets.ellipse_mm = 30;
  targets.relative_mm = 10, targets.relative_ppm = 50;
  targets.min_redundancy = 0.5;
  targets.max_mdb[3] = 5;
  const design::Assessment a = design::assess(plan.network, targets);

  // Var x = 4 cm^2, var y = 1 cm^2: the semi-major axis is 20 mm, at 95 % times
  // sqrt(chi-square(0.95; 2)) = sqrt(-2 ln 0.05).
  const double semi = 20 * std::sqrt(-2 * std::log(0.05));
  EXPECT_NEAR(a.figures.worst_ellipse_mm, semi, 1e-9);
  EXPECT_EQ(a.figures.worst_station, 3);
  // Station 1 is fixed: the pair 1-3 has station 3's covariance; its tolerance 10 mm + 50 ppm
  // of 200 m = 20 mm is the tightest (2-3: 25 mm).
  EXPECT_NEAR(a.figures.worst_relative_mm, semi, 1e-9);
  EXPECT_EQ(a.figures.worst_pair[0], 1);
  EXPECT_EQ(a.figures.worst_pair[1], 3);
  EXPECT_NEAR(a.figures.min_redundancy, 0, 1e-12);
  EXPECT_EQ(a.figures.min_redundancy_observation, 1);
  EXPECT_EQ(a.figures.max_mdb[3], inf);
  EXPECT_EQ(a.figures.max_mdb[6], inf);
  EXPECT_FALSE(given(a.figures.max_mdb[1]));

  // Nothing is checked: every redundancy number and MDB fails without bound, first; then the
  // pairs and the station by how far they exceed.
  struct Expected {
    const char* target;
    int observation, from, to, station;
    double value, target_value, excess;
  };
  const Expected expected[] = {
      {"redundancy", 1, 1, 3, 0, 0, 0.5, inf},
      {"redundancy", 2, 2, 3, 0, 0, 0.5, inf},
      {"redundancy", 3, 1, 3, 0, 0, 0.5, inf},
      {"mdb", 1, 1, 3, 0, inf, 5, inf},
      {"mdb", 2, 2, 3, 0, inf, 5, inf},
      {"relative", 0, 1, 3, 0, semi, 20, semi / 20 - 1},
      {"relative", 0, 2, 3, 0, semi, 25, semi / 25 - 1},
      {"ellipse", 0, 0, 0, 3, semi, 30, semi / 30 - 1},
  };
  ASSERT_EQ(a.failing.size(), std::size(expected));
  for (size_t k = 0; k < a.failing.size(); ++k) {
    SCOPED_TRACE(k);
    const design::Shortfall& s = a.failing[k];
    const Expected& e = expected[k];
    EXPECT_EQ(s.target, e.target);
    EXPECT_EQ(s.observation, e.observation);
    EXPECT_EQ(s.from, e.from);
    EXPECT_EQ(s.to, e.to);
    EXPECT_EQ(s.station, e.station);
    if (std::isinf(e.value)) {
      EXPECT_EQ(s.value, e.value);
    } else {
      EXPECT_NEAR(s.value, e.value, 1e-9);
    }
    EXPECT_NEAR(s.target_value, e.target_value, 1e-12);
    if (std::isinf(e.excess)) {
      EXPECT_EQ(s.excess, e.excess);
    } else {
      EXPECT_NEAR(s.excess, e.excess, 1e-9);
    }
  }
}

TEST(PlanTargets, TheFiguresAreTheViewsOfTheSamePreAnalysis) {
  const SolvedPlan plan = solve_plan(hillnet_cor(), hillnet_obn(), fixed_datum);
  std::vector<double> ellipses;
  for (double e : plan.ellipse_mm)
    if (given(e)) ellipses.push_back(e);
  std::sort(ellipses.begin(), ellipses.end());
  design::Targets targets;
  targets.ellipse_mm = ellipses[ellipses.size() / 2];
  targets.relative_mm = 3, targets.relative_ppm = 4;
  targets.min_redundancy = 0.4;
  targets.max_mdb[1] = 25;
  targets.max_mdb[3] = 2.0;
  const design::Assessment a = design::assess(plan.network, targets);

  // The worst of each figure, as the view shows them.
  const auto& stations = plan.solution().stations;
  size_t worst = 0;
  for (size_t i = 0; i < plan.ellipse_mm.size(); ++i)
    if (given(plan.ellipse_mm[i]) && !(plan.ellipse_mm[i] <= plan.ellipse_mm[worst])) worst = i;
  EXPECT_NEAR(a.figures.worst_ellipse_mm, plan.ellipse_mm[worst], 1e-9);
  EXPECT_EQ(a.figures.worst_station, stations[worst].code);
  auto tolerance = [&](size_t p) { return 3 + 4e-6 * plan.pair_m[p] * 1000; };
  size_t pair = 0;
  for (size_t p = 0; p < plan.pair_mm.size(); ++p)
    if (plan.pair_mm[p] / tolerance(p) > plan.pair_mm[pair] / tolerance(pair)) pair = p;
  EXPECT_NEAR(a.figures.worst_relative_mm, plan.pair_mm[pair], 1e-9);
  EXPECT_EQ(a.figures.worst_pair[0], plan.pairs[pair][0]);
  EXPECT_EQ(a.figures.worst_pair[1], plan.pairs[pair][1]);
  const auto least = std::min_element(plan.redundancy.begin(), plan.redundancy.end());
  EXPECT_NEAR(a.figures.min_redundancy, *least, 1e-9);
  EXPECT_EQ(a.figures.min_redundancy_observation, least - plan.redundancy.begin() + 1);
  for (int type = 1; type <= 6; ++type) {
    // The view shows no MDB for an observation that is not checked: it has no bound.
    double largest = -1;
    for (size_t k = 0; k < plan.mdb.size(); ++k)
      if (plan.project.rows[k].type == type) largest = std::max(largest, given(plan.mdb[k]) ? plan.mdb[k] : inf);
    if (std::isinf(largest)) {
      EXPECT_EQ(a.figures.max_mdb[type], inf) << type;
    } else {
      EXPECT_NEAR(a.figures.max_mdb[type], largest, 1e-9 * largest) << type;
    }
  }

  // What fails: every item of the view's figures above its target, worst first.
  struct Failing {
    std::string target;
    int id;
    double value, excess;
  };
  std::vector<Failing> expected;
  for (size_t i = 0; i < plan.ellipse_mm.size(); ++i)
    if (plan.ellipse_mm[i] > targets.ellipse_mm)
      expected.push_back({"ellipse", stations[i].code, plan.ellipse_mm[i], plan.ellipse_mm[i] / targets.ellipse_mm - 1});
  for (size_t p = 0; p < plan.pair_mm.size(); ++p)
    if (plan.pair_mm[p] > tolerance(p))
      expected.push_back({"relative", static_cast<int>(p), plan.pair_mm[p], plan.pair_mm[p] / tolerance(p) - 1});
  for (size_t k = 0; k < plan.redundancy.size(); ++k) {
    const double r = plan.redundancy[k];
    if (r < targets.min_redundancy)
      expected.push_back({"redundancy", static_cast<int>(k) + 1, r, r < view::unchecked_below ? inf : targets.min_redundancy / r - 1});
  }
  for (size_t k = 0; k < plan.mdb.size(); ++k) {
    const double target = targets.max_mdb[plan.project.rows[k].type], mdb = given(plan.mdb[k]) ? plan.mdb[k] : inf;
    if (given(target) && mdb > target) expected.push_back({"mdb", static_cast<int>(k) + 1, mdb, mdb / target - 1});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Failing& x, const Failing& y) { return x.excess > y.excess; });
  ASSERT_GE(expected.size(), 6u);  // some of every kind
  ASSERT_EQ(a.failing.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const design::Shortfall& s = a.failing[k];
    EXPECT_EQ(s.target, expected[k].target);
    if (s.target == "ellipse") {
      EXPECT_EQ(s.station, expected[k].id);
    }
    if (s.target == "relative") {
      EXPECT_EQ(s.from, plan.pairs[expected[k].id][0]);
      EXPECT_EQ(s.to, plan.pairs[expected[k].id][1]);
    }
    if (s.target == "redundancy" || s.target == "mdb") {
      EXPECT_EQ(s.observation, expected[k].id);
      EXPECT_EQ(s.type, plan.project.rows[expected[k].id - 1].type);
    }
    if (std::isinf(expected[k].excess)) {
      EXPECT_EQ(s.excess, inf);
      if (std::isinf(expected[k].value)) {
        EXPECT_EQ(s.value, inf);
      } else {
        EXPECT_NEAR(s.value, expected[k].value, 1e-9);
      }
    } else {
      EXPECT_NEAR(s.value, expected[k].value, 1e-9 * (1 + expected[k].value));
      EXPECT_NEAR(s.excess, expected[k].excess, 1e-9 * (1 + expected[k].excess));
    }
  }
  for (const char* kind : {"ellipse", "relative", "redundancy", "mdb"})
    EXPECT_TRUE(std::any_of(a.failing.begin(), a.failing.end(), [&](const design::Shortfall& s) { return s.target == kind; }))
        << kind;
}

}  // namespace
