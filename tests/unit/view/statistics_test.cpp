// The critical values and p-values of the tests of geofit3-view: the quantiles against published
// tables, and each test at the edges of its acceptance region, where its p-value is its level.
#include <gtest/gtest.h>

#include <cmath>

#include "view/view.h"

namespace {

namespace rs = geofit::results;
using namespace geofit::view;

TEST(Quantiles, AgreeWithPublishedTables) {
  struct Case {
    const char* what;
    double value, published;
  };
  const Case cases[] = {
      {"t(0.975; 10)", student_t_quantile(0.975, 10), 2.228},
      {"F(0.95; 2, 10)", fisher_f_quantile(0.95, 2, 10), 4.103},
      {"chi2(0.025; 10)", chi_squared_quantile(0.025, 10), 3.247},
      {"chi2(0.975; 10)", chi_squared_quantile(0.975, 10), 20.483},
      {"chi2(0.95; 2)", chi_squared_quantile(0.95, 2), 5.991},
      {"F(0.95; 1, 24)", fisher_f_quantile(0.95, 1, 24), 4.260},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.published, 0.0005) << c.what;
  // Confidence ellipses: k = sqrt(2 F(p; 2, f)), with a known variance factor sqrt(chi2(p; 2)).
  EXPECT_NEAR(confidence_factor(0.95, 10), std::sqrt(2 * 4.103), 0.0005);
  EXPECT_NEAR(confidence_factor(0.95, 0), std::sqrt(5.991), 0.0005);
  EXPECT_NEAR(interval_factor(0.95, 10), 2.228, 0.0005);  // sqrt(F(p; 1, f)) = t((1 + p) / 2; f)
  EXPECT_NEAR(interval_factor(0.95, 0), 1.960, 0.0005);
}

TEST(VarianceTestOfTheFactor, BoundsAreTheChiSquareQuantilesAndThePValueIsAlphaAtThem) {
  rs::Statistics s;
  s.dof = 10;
  struct Case {
    double omega;
    bool accepted;
    double p;  // < 0: only its side of alpha is known
  };
  const Case cases[] = {{3.247, true, 0.05}, {20.483, true, 0.05}, {3.0, false, -1}, {25.0, false, -1}, {9.342, true, 1.0}};
  for (const Case& c : cases) {
    s.omega = c.omega;
    const VarianceTest t = variance_test(s, 0.05);
    ASSERT_TRUE(t.defined);
    EXPECT_NEAR(t.lower, 3.247, 0.0005);
    EXPECT_NEAR(t.upper, 20.483, 0.0005);
    // The published bounds are rounded: at them the verdict is the rounding's, so only far cases.
    if (c.p < 0) {
      EXPECT_EQ(t.accepted, c.accepted) << c.omega;
      EXPECT_LT(t.p_value, 0.05) << c.omega;
    } else {
      EXPECT_NEAR(t.p_value, c.p, 0.0005) << c.omega;  // 9.342 is the median of chi2(10)
    }
  }
  s.dof = 0;
  EXPECT_FALSE(variance_test(s, 0.05).defined);
}

rs::Solution snooped(int dof, const std::vector<double>& ti) {
  rs::Solution s;
  s.number = 1;
  s.snooping = true;
  s.statistics.dof = dof;
  for (size_t t = 0; t < ti.size(); ++t) {
    rs::ObservationResult o;
    o.number = static_cast<int>(t) + 1;
    o.ti = ti[t];
    s.observations.push_back(o);
  }
  return s;
}

TEST(DataSnooping, OneTestedObservationHasTheTQuantileAsItsCriticalValue) {
  const SnoopingTest t = snooping_test(snooped(11, {2.0, rs::none}), 0.05);
  ASSERT_TRUE(t.defined);
  EXPECT_EQ(t.tested, 1);
  EXPECT_EQ(t.dof, 10);
  EXPECT_NEAR(t.alpha0, 0.05, 1e-12);
  EXPECT_NEAR(t.critical, 2.228, 0.0005);
  EXPECT_TRUE(t.flagged.empty());
  EXPECT_NEAR(snooping_test(snooped(11, {2.228}), 0.05).p_values[0], 0.05, 0.0005);
  EXPECT_FALSE(rs::given(t.p_values[1]));
}

TEST(DataSnooping, SidakLevelKeepsTheOverallAlphaAndRanksTheObservationsAboveIt) {
  const std::vector<double> ti = {1.0, -4.5, 2.5, 6.0, rs::none, -3.9, 0.2, 3.1, -1.7, 0.9, 2.2};
  const rs::Solution s = snooped(20, ti);
  const SnoopingTest t = snooping_test(s, 0.05);
  ASSERT_TRUE(t.defined);
  EXPECT_EQ(t.tested, 10);
  EXPECT_NEAR(1 - std::pow(1 - t.alpha0, 10), 0.05, 1e-12);
  // The critical value is the t value whose two-sided p is alpha0.
  EXPECT_NEAR(snooping_test(snooped(20, {t.critical}), 0.05).p_values[0], t.alpha0, 1e-9);
  ASSERT_GT(t.critical, 3.1);
  ASSERT_LT(t.critical, 3.9);
  EXPECT_EQ(t.flagged, (std::vector<int>{3, 1, 5}));  // 6.0, -4.5, -3.9
  EXPECT_FALSE(snooping_test(snooped(1, ti), 0.05).defined);  // f - 1 = 0
}

TEST(ConstraintTestOfF, CriticalValueIsTheFQuantileAndThePValueIsAlphaAtIt) {
  rs::Solution first, second;
  first.number = 1;
  first.statistics.dof = 10;
  second.number = 2;
  second.statistics.dof = 12;
  second.statistics.f_statistic = 4.103;
  ConstraintTest t = constraint_test(second, first, 0.05);
  ASSERT_TRUE(t.defined);
  EXPECT_EQ(t.k, 2);
  EXPECT_EQ(t.f0, 10);
  EXPECT_NEAR(t.critical, 4.103, 0.0005);
  EXPECT_NEAR(t.p_value, 0.05, 0.0005);
  second.statistics.f_statistic = 6.0;
  EXPECT_FALSE(constraint_test(second, first, 0.05).accepted);
  second.statistics.f_statistic = 1.0;
  EXPECT_TRUE(constraint_test(second, first, 0.05).accepted);
  second.statistics.f_statistic = rs::none;  // "-": the first solution has no errors
  EXPECT_FALSE(constraint_test(second, first, 0.05).defined);
}

}  // namespace
