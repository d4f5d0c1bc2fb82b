// The relative covariance of a pair of which one station is fixed in x, y and z is the other
// station's own covariance block: against the blocks the report printed (HILLNET, station 1
// fixed, in both solutions of a constraint run) and against H. Wolf's published standard errors
// of point 5, which four fixed points determine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

TEST(PairCovariance, WithAFixedStationIsTheOtherStationsBlockAsPrinted) {
  TempDir dir;
  copy_network(std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "NET");
  rs::Run run = adjusted_run("NET", "1\n1\n7\n5\n1\n0\nn\n1\n3\n7\n1\n951.921\n \n2\n");
  const std::vector<rs::Solution> printed = run.report.solutions;
  engine::Pairs pairs;
  for (int code = 2; code <= 9; ++code) pairs.push_back({1, code}), pairs.push_back({code, 1});
  const std::vector<engine::SolutionFigures> figures = engine::full_solution(run, pairs);
  ASSERT_EQ(figures.size(), 2u);
  for (size_t k = 0; k < figures.size(); ++k) {
    ASSERT_EQ(figures[k].pairs.size(), pairs.size());
    for (const engine::PairFigures& pair : figures[k].pairs) {
      const int other = pair.from == 1 ? pair.to : pair.from;
      SCOPED_TRACE("solution " + std::to_string(k + 1) + ", pair " + std::to_string(pair.from) + "-" + std::to_string(pair.to));
      const rs::StationResult& shown = printed[k].stations[other - 1];
      const rs::StationResult& full = run.report.solutions[k].stations[other - 1];
      ASSERT_EQ(shown.code, other);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          // Station 5 is fixed in x: its block, and the pair's, have no x.
          if (!rs::given(shown.cov[p][q])) continue;
          EXPECT_NEAR(pair.cov[p][q], shown.cov[p][q], 0.0005 + 1e-9) << p << q;
          EXPECT_NEAR(pair.cov[p][q], full.cov[p][q], 1e-12 * (1 + std::fabs(full.cov[p][q]))) << p << q;
        }
    }
  }
}

TEST(PairCovariance, OfWolfsPointWithEachFixedPointHasThePublishedStandardErrors) {
  TempDir dir;
  copy_network(std::string(GEOFIT3_FIXTURES) + "/reference/WOLF3DD", "NET");
  rs::Run run = adjusted_run("NET", "1\n1\n7\n2\n7\n3\n7\n4\n7\n0\nn\n2\n");
  const std::vector<engine::SolutionFigures> figures = engine::full_solution(run, {{5, 1}, {2, 5}, {5, 3}, {4, 5}});
  const double published[3] = {1.179, 1.179, 0.625};  // sX, sY, sZ (cm, as the m.s.e.)
  for (const engine::PairFigures& pair : figures[0].pairs)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(std::sqrt(pair.cov[c][c]) / 10, published[c], 0.0005) << pair.from << "-" << pair.to << " " << c;
}

// A pair is read by its stations' places in Q: one that is not two stations of the network is
// refused before anything is adjusted, and nothing is read outside Q.
TEST(PairCovariance, APairThatIsNotTwoStationsIsRefused) {
  TempDir dir;
  copy_network(std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "NET");
  for (const engine::Pairs& pairs : {engine::Pairs{{1, 99}}, engine::Pairs{{2, 3}, {0, 3}}, engine::Pairs{{4, 4}}}) {
    rs::Run run = adjusted_run("NET", "2\nn\n2\n");
    try {
      engine::full_solution(run, pairs);
      ADD_FAILURE() << "accepted " << pairs.back()[0] << " " << pairs.back()[1];
    } catch (const rs::Refused& refused) {
      EXPECT_NE(std::string(refused.what()).find("is not a pair of two stations of the network"), std::string::npos)
          << refused.what();
    }
  }
}

}  // namespace
