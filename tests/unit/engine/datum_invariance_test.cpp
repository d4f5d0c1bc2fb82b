// What the datum cannot change: the same network adjusted free (inner constraints) and with a
// minimal fixed datum has the same redundancy numbers, errors and test values, and, of the
// relative covariance of two stations, the same estimable parts: the variance of their height
// difference, of the horizontal distance between them (e^T C e, e the horizontal unit vector from
// one to the other at the approximate coordinates, where the equations are linearised) and the
// covariance of the two. The transverse part is not among them: a datum that fixes the rotation
// about the vertical turns the pair's relative ellipse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

// Every pair of stations of the coordinate file.
engine::Pairs every_pair(const rs::Run& run) {
  engine::Pairs pairs;
  for (size_t i = 0; i < run.coordinates.size(); ++i)
    for (size_t j = i + 1; j < run.coordinates.size(); ++j) pairs.push_back({run.coordinates[i].code, run.coordinates[j].code});
  return pairs;
}

// The project `stem` adjusted in a directory of its own with `answers`, and its full solution
// with every pair of stations.
SolvedRun adjusted_with(const std::string& stem, const std::string& answers) {
  TempDir dir;
  copy_network(stem, "NET");
  SolvedRun solved{adjusted_run("NET", answers), {}};
  solved.figures = engine::full_solution(solved.run, every_pair(solved.run));
  return solved;
}

bool near(double a, double b, double scale) { return std::fabs(a - b) <= 1e-9 * scale; }

struct InvarianceCase {
  const char* what;
  std::string stem, fixed_datum, after_datum;  // after_datum: snooping and the constraints
};

const InvarianceCase invariance_cases[] = {
    {"HILLNET", std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "1\n1\n7\n5\n1\n0\n", "y\n2\n"},
    {"HILLNET, two constraints", std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "1\n1\n7\n5\n1\n0\n",
     "y\n1\n3\n7\n1\n951.921\n \n1\n4\n2\n8\n \n2\n"},
    {"BENN83", std::string(GEOFIT3_FIXTURES) + "/reference/BENN83", "1\n1\n7\n2\n2\n0\n", "y\n2\n"},
};

TEST(DatumInvariance, RedundancyErrorsAndTheEstimablePartsOfPairsAreTheSameFreeAndFixed) {
  for (const InvarianceCase& c : invariance_cases) {
    SCOPED_TRACE(c.what);
    const SolvedRun fixed = adjusted_with(c.stem, c.fixed_datum + c.after_datum);
    const SolvedRun free = adjusted_with(c.stem, "2\n" + c.after_datum);
    ASSERT_TRUE(free.run.report.free_network);
    ASSERT_EQ(fixed.figures.size(), free.figures.size());
    for (size_t k = 0; k < fixed.figures.size(); ++k) {
      SCOPED_TRACE("solution " + std::to_string(k + 1));
      const rs::Solution& fs = fixed.run.report.solutions[k];
      const rs::Solution& ls = free.run.report.solutions[k];
      EXPECT_EQ(fs.statistics.dof, ls.statistics.dof);
      EXPECT_TRUE(near(fs.statistics.omega, ls.statistics.omega, fs.statistics.omega));
      ASSERT_EQ(fixed.figures[k].observations.size(), free.figures[k].observations.size());
      for (size_t o = 0; o < fs.observations.size(); ++o) {
        const engine::ObservationFigures& a = fixed.figures[k].observations[o];
        const engine::ObservationFigures& b = free.figures[k].observations[o];
        // r lies in [0, 1], the error and the test value are measured by the standard error.
        EXPECT_TRUE(near(a.redundancy, b.redundancy, 1)) << "r of " << o + 1 << ": " << a.redundancy << " " << b.redundancy;
        EXPECT_TRUE(near(fs.observations[o].error, ls.observations[o].error, a.sigma))
            << "error of " << o + 1 << ": " << fs.observations[o].error << " " << ls.observations[o].error;
        EXPECT_EQ(rs::given(fs.observations[o].ti), rs::given(ls.observations[o].ti)) << o + 1;
        if (rs::given(fs.observations[o].ti)) {
          EXPECT_TRUE(near(fs.observations[o].ti, ls.observations[o].ti, 1)) << "ti of " << o + 1;
        }
      }
      ASSERT_EQ(fixed.figures[k].pairs.size(), free.figures[k].pairs.size());
      for (size_t p = 0; p < fixed.figures[k].pairs.size(); ++p) {
        const engine::PairFigures& a = fixed.figures[k].pairs[p];
        const engine::PairFigures& b = free.figures[k].pairs[p];
        SCOPED_TRACE("pair " + std::to_string(a.from) + "-" + std::to_string(a.to));
        const auto approximate = [&](int code) {
          return std::find_if(fixed.run.coordinates.begin(), fixed.run.coordinates.end(),
                              [&](const rs::CoordinateRecord& r) { return r.code == code; })
              ->xyz;
        };
        const long double* i = approximate(a.from);
        const long double* j = approximate(a.to);
        const double h = static_cast<double>(std::hypot(j[0] - i[0], j[1] - i[1]));
        const double e[2] = {static_cast<double>(j[0] - i[0]) / h, static_cast<double>(j[1] - i[1]) / h};
        auto longitudinal = [&](const double (&cov)[3][3]) {
          return e[0] * e[0] * cov[0][0] + 2 * e[0] * e[1] * cov[0][1] + e[1] * e[1] * cov[1][1];
        };
        auto with_height = [&](const double (&cov)[3][3]) { return e[0] * cov[0][2] + e[1] * cov[1][2]; };
        // Relative to the pair's estimable variance: a constraint can make one part 0.
        const double vertical = a.cov[2][2], along = longitudinal(a.cov), scale = vertical + along;
        EXPECT_TRUE(near(vertical, b.cov[2][2], scale)) << vertical << " " << b.cov[2][2];
        EXPECT_TRUE(near(along, longitudinal(b.cov), scale)) << along << " " << longitudinal(b.cov);
        EXPECT_TRUE(near(with_height(a.cov), with_height(b.cov), scale)) << with_height(a.cov) << " " << with_height(b.cov);
      }
    }
  }
}

}  // namespace
