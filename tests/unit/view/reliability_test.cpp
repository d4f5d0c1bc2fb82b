// The reliability that geofit3-view derives from the full solution: delta0 against Baarda's
// published table, Baarda's w against the program's own test value ti (the same residual and
// redundancy by another formula), and the variance components against the global figures.
#include <gtest/gtest.h>

#include <cmath>

#include "finished_run.h"
#include "temp_dir.h"
#include "engine/engine.h"
#include "results/results.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace gv = geofit::view;

TEST(NonCentrality, BaardasTable) {
  struct Case {
    double alpha0, power, delta0;
  };
  // Baarda (1968): delta0 for beta0 = 0.80 at the usual levels, to the two decimals tabulated.
  const Case cases[] = {{0.05, 0.80, 2.80}, {0.01, 0.80, 3.42}, {0.001, 0.80, 4.13}, {0.001, 0.50, 3.29}};
  for (const Case& c : cases) EXPECT_NEAR(gv::non_centrality(c.alpha0, c.power), c.delta0, 0.005) << c.alpha0;
}

struct ReliabilityOfHillnet : ::testing::Test {
  TempDir dir;
  rs::Run run;
  std::vector<geofit::engine::SolutionFigures> figures;
  void SetUp() override {
    finish_example_run("NET", example_fixed_datum, true);
    geofit::clean_up(true);
    run = rs::read_run(dir.path(), "NET");
    figures = geofit::engine::full_solution(run, {});
  }
};

// tau = v / (sigma0 sigma sqrt(r)) = w / sigma0, and the report's ti = tau sqrt((f - 1) / (f - tau^2)).
TEST_F(ReliabilityOfHillnet, BaardasWGivesTheReportsTestValues) {
  const rs::Solution& s = run.report.solutions[0];
  const gv::Reliability r = gv::reliability(s, figures[0], 0.001, gv::Options{});
  EXPECT_TRUE(r.sum_checked);
  EXPECT_NEAR(r.redundancy_sum, s.statistics.dof, 1e-9);
  const double f = s.statistics.dof;
  int compared = 0;
  for (size_t i = 0; i < s.observations.size(); ++i) {
    // The report has no test value where nothing else checks the observation.
    if (!rs::given(s.observations[i].ti)) {
      EXPECT_LT(r.observations[i].redundancy, 1e-9) << i + 1;
      EXPECT_TRUE(r.observations[i].uncontrolled);
      EXPECT_FALSE(rs::given(r.observations[i].mdb));
      continue;
    }
    const double tau = r.observations[i].w / s.statistics.sigma0;
    EXPECT_NEAR(tau * std::sqrt((f - 1) / (f - tau * tau)), s.observations[i].ti, 1e-9) << i + 1;
    ++compared;
  }
  EXPECT_GT(compared, 40);
}

TEST_F(ReliabilityOfHillnet, VarianceComponentsAddUpToTheGlobalFigures) {
  for (size_t k = 0; k < run.report.solutions.size(); ++k) {
    const rs::Solution& s = run.report.solutions[k];
    double redundancy = 0, omega = 0;
    int count = 0;
    for (const gv::VarianceComponent& g : gv::variance_components(s, figures[k], 0.05)) {
      redundancy += g.redundancy;
      omega += g.variance_factor * g.redundancy;
      count += g.count;
      EXPECT_LT(g.lower, 1);
      EXPECT_GT(g.upper, 1);
    }
    EXPECT_EQ(count, static_cast<int>(s.observations.size()));
    EXPECT_NEAR(redundancy, s.statistics.dof, 1e-9);
    EXPECT_NEAR(omega, s.statistics.omega, 1e-9 * s.statistics.omega);
  }
}

}  // namespace
