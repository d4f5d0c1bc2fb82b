// The redundancy numbers of the full solution: their sum is the degrees of freedom, counted here
// by hand (observations less unknowns, orientations included, plus the datum defect where the
// network is free, plus one for each constraint), in every solution of the textbook networks and
// the demonstration with either datum; and the closed forms of a levelling loop, of observations
// between fixed stations (r = 1) and of an observation that alone determines a coordinate (r = 0).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

const std::string hillnet = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";
const std::string wolf = std::string(GEOFIT3_FIXTURES) + "/reference/WOLF3DD";
const std::string benning = std::string(GEOFIT3_FIXTURES) + "/reference/BENN83";

// The spatial distance 7-1 held at 951.921 m, then stations 2 and 8 on one horizontal plane.
const std::string two_constraints = "1\n3\n7\n1\n951.921\n \n1\n4\n2\n8\n \n2\n";

struct SumCase {
  const char* what;
  const std::string* stem;
  std::string answers;
  std::vector<int> dof;  // by hand, for every solution
};

// f = observations - (coordinates + direction sets) + the fixed coordinates (or, free, the datum
// defect) + the constraints. HILLNET: 51 observations, 27 coordinates and 4 sets, 1xyz 5x fixed
// or free with a defect of 4; BENN83: 15 observations, 12 coordinates and 3 sets, 1xyz 2xy fixed
// or free with a defect of 4; WOLF3DD: 4 distances, 15 coordinates, points 1 to 4 fixed.
const SumCase sum_cases[] = {
    {"HILLNET fixed", &hillnet, "1\n1\n7\n5\n1\n0\nn\n2\n", {51 - (27 + 4) + 4}},
    {"HILLNET free", &hillnet, "2\nn\n2\n", {51 - (27 + 4) + 4}},
    {"HILLNET fixed, snooping, two constraints", &hillnet, "1\n1\n7\n5\n1\n0\ny\n" + two_constraints, {24, 25, 26}},
    {"HILLNET free, two constraints", &hillnet, "2\nn\n" + two_constraints, {24, 25, 26}},
    {"HILLNET free, stations 1, 2, 4 and 9 on one plane", &hillnet, "2\nn\n1\n1\n1\n2\n4\n9\n \n2\n", {24, 25}},
    {"BENN83 fixed", &benning, "1\n1\n7\n2\n4\n0\nn\n2\n", {15 - (12 + 3) + 5}},
    {"BENN83 free, the horizontal distance 1-4 held", &benning, "2\nn\n1\n2\n1\n4\n1414.214\n \n2\n",
     {15 - (12 + 3) + 4, 15 - (12 + 3) + 4 + 1}},
    {"WOLF3DD fixed", &wolf, "1\n1\n7\n2\n7\n3\n7\n4\n7\n0\nn\n2\n", {4 - 15 + 12}},
};

TEST(RedundancyNumbers, SumToTheDegreesOfFreedomInEverySolution) {
  for (const SumCase& c : sum_cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copy_network(*c.stem, "NET");
    const SolvedRun solved = solved_run("NET", c.answers);
    const rs::Run& run = solved.run;
    const std::vector<engine::SolutionFigures>& figures = solved.figures;
    ASSERT_EQ(run.report.solutions.size(), c.dof.size());
    ASSERT_EQ(figures.size(), c.dof.size());
    for (size_t k = 0; k < figures.size(); ++k) {
      SCOPED_TRACE("solution " + std::to_string(k + 1));
      EXPECT_EQ(run.report.solutions[k].statistics.dof, c.dof[k]);
      double sum = 0;
      for (const engine::ObservationFigures& o : figures[k].observations) {
        sum += o.redundancy;
        EXPECT_GE(o.redundancy, -1e-9);
        EXPECT_LE(o.redundancy, 1 + 1e-9);
      }
      EXPECT_NEAR(sum, c.dof[k], 1e-6 * c.dof[k]);
      EXPECT_NEAR(figures[k].redundancy_sum, c.dof[k], 1e-6 * c.dof[k]);
    }
  }
}

// A closed loop of height differences around stations 1 .. n, from each station to the next and
// from n back to 1, with the m.s.e. `sigma` (cm); station 1 fixed in xyz, the others in x and y,
// so that the loop closes with one degree of freedom; and with `spur`, station n + 1 (fixed in x
// and y) hangs on station 2 by one height difference that alone gives its height. The loop
// misses by 3 cm.
SolvedRun levelling_loop(const std::vector<double>& sigma, bool spur) {
  const int n = static_cast<int>(sigma.size());
  const int stations = n + (spur ? 1 : 0);
  std::string cor, obn, datum = "1\n1\n7\n";
  char line[120];
  for (int k = 1; k <= stations; ++k) {
    std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f\n", k, 500 * std::cos(k), 500 * std::sin(k), 100.0 + 3 * k);
    cor += line;
    if (k > 1) datum += std::to_string(k) + "\n4\n";
  }
  for (int k = 1; k <= n; ++k) {
    const int to = k % n + 1;
    const double rise = 3.0 * (to - k) + (k == 1 ? 0.03 : 0);
    std::snprintf(line, sizeof line, "%d %d 0 %.4f %.2f 6 0.000 0.000\n", k, to, rise, sigma[k - 1]);
    obn += line;
  }
  if (spur) {
    std::snprintf(line, sizeof line, "2 %d 0 %.4f 0.50 6 0.000 0.000\n", n + 1, 3.0 * (n - 1) + 0.01);
    obn += line;
  }
  std::ofstream("LOOP.cor") << cor;
  std::ofstream("LOOP.obn") << obn;
  return solved_run("LOOP", datum + "0\nn\n2\n");
}

// The loop's closed forms: r_i = sigma_i^2 / sum sigma^2 (1/n for equal errors), f = 1; an error
// of sigma_i / sqrt(r_i) in observation i goes into the loop as a misclosure, of which every
// observation j takes its share sigma_j^2 / sum sigma^2, so station k (reached from the fixed
// station 1 through observations 1 .. k - 1) rises by nabla (1[i < k] - sum_{j<k} sigma_j^2 /
// sum sigma^2); the largest |rise| is the external effect, all of it vertical.
TEST(RedundancyNumbers, ALevellingLoopHasTheClosedFormsOfOneDegreeOfFreedom) {
  const std::vector<double> loops[] = {{0.5, 0.5, 0.5, 0.5}, {0.3, 0.5, 0.4, 0.8, 0.6}};
  for (const std::vector<double>& sigma : loops) {
    for (bool spur : {false, true}) {
      SCOPED_TRACE(std::to_string(sigma.size()) + " height differences" + (spur ? " and a spur" : ""));
      TempDir dir;
      const SolvedRun loop = levelling_loop(sigma, spur);
      const std::vector<engine::SolutionFigures>& figures = loop.figures;
      ASSERT_EQ(figures.size(), 1u);
      EXPECT_EQ(loop.run.report.solutions[0].statistics.dof, 1);
      const int n = static_cast<int>(sigma.size());
      ASSERT_EQ(figures[0].observations.size(), static_cast<size_t>(n + (spur ? 1 : 0)));
      EXPECT_NEAR(figures[0].redundancy_sum, 1, 1e-6);
      double total = 0;
      for (double s : sigma) total += s * s;
      for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE("observation " + std::to_string(i));
        const engine::ObservationFigures& o = figures[0].observations[i - 1];
        EXPECT_NEAR(o.redundancy, sigma[i - 1] * sigma[i - 1] / total, 1e-12);
        const double nabla = sigma[i - 1] / std::sqrt(o.redundancy) * 10;  // mm
        double largest = 0, share = 0;
        int moved = 0;
        for (int k = 2; k <= n; ++k) {
          share += sigma[k - 2] * sigma[k - 2] / total;
          const double rise = nabla * ((i < k ? 1 : 0) - share);
          if (std::fabs(rise) > largest + 1e-9) largest = std::fabs(rise), moved = k;
        }
        // The spur's station rides on station 2.
        EXPECT_NEAR(o.external_mm, largest, 1e-9 * largest);
        EXPECT_NEAR(o.external_horizontal_mm, 0, 1e-12);
        if (!spur || moved != 2) {
          EXPECT_EQ(o.external_station, moved);
        }
      }
      if (spur) {
        const engine::ObservationFigures& o = figures[0].observations[n];
        EXPECT_LT(std::fabs(o.redundancy), 1e-6);
        EXPECT_TRUE(std::isnan(o.external_mm));
        EXPECT_TRUE(std::isnan(o.external_horizontal_mm));
        EXPECT_EQ(o.external_station, 0);
      }
    }
  }
}

// In HILLNET with stations 1 and 2 fixed in xyz, the horizontal distance 1-2 (observation 24) and
// the height difference 2-1 (48) have no unknown in their rows: r = 1, and an error in them moves
// no station. With 1xyz 5x fixed, the height of station 4 rests on the zenith angle 5-4 (42) alone:
// r = 0, and its external effect is none.
TEST(RedundancyNumbers, ObservationsBetweenFixedStationsAndOneThatAloneDeterminesACoordinate) {
  struct Case {
    const char* datum;
    int observation;
    double redundancy;
  };
  const Case cases[] = {{"1\n1\n7\n2\n7\n0\n", 24, 1}, {"1\n1\n7\n2\n7\n0\n", 48, 1}, {"1\n1\n7\n5\n1\n0\n", 42, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("observation " + std::to_string(c.observation));
    TempDir dir;
    copy_network(hillnet, "NET");
    const engine::ObservationFigures o =
        solved_run("NET", std::string(c.datum) + "n\n2\n").figures[0].observations[c.observation - 1];
    EXPECT_NEAR(o.redundancy, c.redundancy, 1e-9);
    if (c.redundancy == 0) {
      EXPECT_TRUE(std::isnan(o.external_mm));
      EXPECT_EQ(o.external_station, 0);
    } else {
      EXPECT_EQ(o.cofactor, 0);
      EXPECT_EQ(o.external_mm, 0);
      EXPECT_EQ(o.external_horizontal_mm, 0);
      EXPECT_EQ(o.external_station, 0) << "moves no station";
    }
  }
}

}  // namespace
