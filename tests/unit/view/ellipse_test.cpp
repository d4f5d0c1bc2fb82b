// The horizontal ellipse that geofit3-view draws, from a station's covariance block: the worked
// example of the accuracy section, and every xy ellipse of reports made in the test, each within
// the rounding of the figures the report prints.
#include <gtest/gtest.h>

#include <cmath>

#include "finished_run.h"
#include "temp_dir.h"
#include "results/results.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
using geofit::view::horizontal_ellipse;
using geofit::view::PlanEllipse;

TEST(HorizontalEllipse, WorkedExampleOfTheAccuracySection) {
  rs::StationResult st;
  const double cov[3][3] = {{400, 100, 50}, {100, 300, 30}, {50, 30, 200}};  // mm^2
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) st.cov[p][q] = cov[p][q];
  const PlanEllipse e = horizontal_ellipse(st);
  ASSERT_TRUE(e.present);
  EXPECT_NEAR(e.a, 21.49, 0.005);
  EXPECT_NEAR(e.b, 15.43, 0.005);
  EXPECT_NEAR(e.azimuth, 64.7584, 0.00005);
}

TEST(HorizontalEllipse, AFixedCoordinateLeavesTheOtherAsASegment) {
  rs::StationResult st;
  st.fixed = 1;  // x
  st.cov[1][1] = 16;
  const PlanEllipse e = horizontal_ellipse(st);
  ASSERT_TRUE(e.present);
  EXPECT_DOUBLE_EQ(e.a, 4);
  EXPECT_DOUBLE_EQ(e.b, 0);
  EXPECT_DOUBLE_EQ(e.azimuth, 0);  // along y, north
  st.fixed = 3;
  EXPECT_FALSE(horizontal_ellipse(st).present);
}

struct EllipseAgainstReport : ::testing::TestWithParam<const char*> {
  TempDir dir;
  void TearDown() override { geofit::clean_up(true); }
};

// The covariances are printed to 0.001 mm^2: each element is off by at most d = 0.0005. The
// perturbation then has a spectral norm of at most 2d, which moves each eigenvalue a^2, b^2 by
// at most 2d (Weyl) and the axis by at most asin(2d / (a^2 - b^2)) (Davis-Kahan); the printed
// ellipse adds its own rounding.
TEST_P(EllipseAgainstReport, FiguresOfTheReportWithinTheRoundingOfItsCovariances) {
  const std::string report = finish_example_run("NET", GetParam(), false);
  const rs::Report r = rs::read_report(report, "NET.sl1");
  int compared = 0;
  const double d = 0.0005;
  for (const rs::StationResult& st : r.solutions[0].stations) {
    const rs::Ellipse& printed = st.ellipses[0];
    if (!rs::given(printed.a)) continue;
    const PlanEllipse e = horizontal_ellipse(st);
    ASSERT_TRUE(e.present) << st.code;
    EXPECT_NEAR(e.a, printed.a, 0.005 + d / e.a + 1e-9) << st.code;
    EXPECT_NEAR(e.b, printed.b, 0.005 + d / e.b + 1e-9) << st.code;
    const double turn = std::asin(std::min(1.0, 2 * d / (e.a * e.a - e.b * e.b))) * 200 / M_PI;
    double diff = std::fabs(e.azimuth - printed.azimuth);
    diff = std::min(diff, 200 - diff);  // an axis: 0 and 200 grads are one direction
    EXPECT_LE(diff, 0.00005 + turn + 1e-9) << st.code;
    ++compared;
  }
  EXPECT_GE(compared, 7);
}

INSTANTIATE_TEST_SUITE_P(BothData, EllipseAgainstReport, ::testing::Values(example_fixed_datum, free_datum));

}  // namespace
