// The pre-analysis of a planned network: its values computed from the coordinates (against hand
// computations), and its precision and reliability, which do not depend on the observed values,
// equal to those of the measured network's full solution (covariances scaled by the a-posteriori
// variance factor against 1).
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

constexpr double pi = 3.14159265358979323846;

// Four stations; the values of the plan are 0 or anything, as a planner writes them.
const std::string plan_cor =
    "1 1000.000 1000.000 100.000\n"
    "2 1300.000 1000.000 110.000\n"
    "3 1300.000 1400.000 95.000\n"
    "4 1000.000 1400.000 102.000\n";
const std::string plan_obn =
    "1 2 7 0 5 1 0 0\n"
    "1 3 7 0 5 1 0 0\n"
    "1 4 7 123.4 5 1 0 0\n"
    "2 4 0 0 2 3 0 0\n"
    "2 3 0 -5 2 4 0 0\n"
    "3 4 0 0 10 5 1.5 1.2\n"
    "4 1 0 0 1 6 0 0\n"
    "1 3 4 0 10 2 0 0\n";

// Grads of the azimuth from (x1, y1) to (x2, y2), from +y towards +x.
double azimuth(double x1, double y1, double x2, double y2) {
  double t = std::atan2(x2 - x1, y2 - y1) * 200 / pi;
  return t < 0 ? t + 400 : t;
}

TEST(PreAnalysis, ThePlannedValuesAreThoseOfTheCoordinates) {
  const engine::PlannedProject plan = engine::planned_project("PLAN", plan_cor, plan_obn);
  ASSERT_EQ(plan.rows.size(), 8u);
  const double a12 = azimuth(1000, 1000, 1300, 1000), a13 = azimuth(1000, 1000, 1300, 1400),
               a14 = azimuth(1000, 1000, 1000, 1400);
  // A set's directions differ by the differences of the azimuths, whatever its orientation.
  EXPECT_NEAR(static_cast<double>(plan.rows[1].value - plan.rows[0].value), a13 - a12 + 400 * (a13 < a12), 1e-9);
  EXPECT_NEAR(static_cast<double>(plan.rows[2].value - plan.rows[0].value), a14 - a12 + 400 * (a14 < a12), 1e-9);
  // The misclosure comes through the scratch record to 1e-6 cm (1e-6 cc for angles).
  EXPECT_NEAR(static_cast<double>(plan.rows[3].value), std::hypot(300.0, 400.0), 1e-8);
  EXPECT_NEAR(static_cast<double>(plan.rows[4].value), std::sqrt(400.0 * 400.0 + 15 * 15), 1e-8);
  // The zenith angle from the instrument 1.5 m above station 3 to the target 1.2 m above 4.
  EXPECT_NEAR(static_cast<double>(plan.rows[5].value), std::atan2(300.0, (102 + 1.2) - (95 + 1.5)) * 200 / pi, 1e-9);
  EXPECT_NEAR(static_cast<double>(plan.rows[6].value), 100.0 - 102.0, 1e-8);
  // The angle at 1 from 3 to 4: the azimuth of 4 less that of 3.
  EXPECT_NEAR(static_cast<double>(plan.rows[7].value), std::fmod(a14 - a13 + 400, 400.0), 1e-9);
  // Only the values changed; the project with them is one that geofit3 accepts.
  EXPECT_EQ(plan.observation_text.find("1 2 7 "), 0u);
  EXPECT_NE(plan.observation_text.find(" 5 1 0 0\n1 3 7 "), std::string::npos);
  EXPECT_NO_THROW(geofit::check_project_files(plan_cor, "PLAN.cor", plan.observation_text, "PLAN.obn"));
}

TEST(PreAnalysis, AValueThatIsNoNumberIsRefusedWithFileAndLine) {
  const std::string obn = "1 2 7 0 5 1 0 0\n1 3 7 zero 5 1 0 0\n";
  try {
    engine::planned_project("PLAN", plan_cor, obn);
    FAIL() << "accepted";
  } catch (const rs::Refused& refused) {
    EXPECT_EQ(std::string(refused.what()).find("PLAN.obn line 2:"), 0u) << refused.what();
  }
}

TEST(PreAnalysis, ACandidateWithAnUnknownStationIsRefusedWithFileAndLine) {
  try {
    engine::planned_project("PLAN", plan_cor, plan_obn, "2 4 0 0 2 3 0 0\n\n2 9 0 0 2 3 0 0\n", "cand.obn");
    FAIL() << "accepted";
  } catch (const rs::Refused& refused) {
    EXPECT_EQ(std::string(refused.what()).find("cand.obn line 3: station 9"), 0u) << refused.what();
  }
}

// A candidate direction joins the set of its station; one from a station without directions
// opens a set of its own; each equation is the one the plan would have.
TEST(PreAnalysis, CandidateDirectionsJoinTheSetOfTheirStation) {
  const engine::PlannedProject plan =
      engine::planned_project("PLAN", plan_cor, plan_obn, "1 2 99 0 5 1 0 0\n3 1 5 0 5 1 0 0\n3 2 5 0 5 1 0 0\n", "c");
  ASSERT_EQ(plan.candidate_rows.size(), 3u);
  EXPECT_EQ(plan.candidates[0].third, 7);
  EXPECT_EQ(plan.candidate_rows[0].set, plan.rows[0].set);
  EXPECT_EQ(plan.candidates[1].third, 8);
  EXPECT_EQ(plan.candidate_rows[1].set, 2);
  EXPECT_EQ(plan.candidate_rows[2].set, 2);
  EXPECT_EQ(plan.candidate_rows[0].terms, plan.rows[0].terms);
  EXPECT_EQ(plan.candidate_rows[0].orientation, plan.rows[0].orientation);
  EXPECT_NEAR(static_cast<double>(plan.candidate_rows[0].value), static_cast<double>(plan.rows[0].value), 1e-9);
}

// HILLNET measured and HILLNET planned (its values replaced by the computed ones): the same
// design, so the same cofactors, redundancy numbers and MDB sizes, in both data.
TEST(PreAnalysis, EqualsTheFullSolutionOfTheMeasuredNetwork) {
  for (const std::string datum : {"1\n1\n7\n5\n1\n0\n", "2\n"}) {
    SCOPED_TRACE(datum);
    TempDir dir;
    copy_network(std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "NET");
    rs::Run measured = adjusted_run("NET", datum + "n\n2\n");
    const std::vector<engine::SolutionFigures> figures = engine::full_solution(measured, {{2, 7}});
    const double variance = measured.report.solutions[0].statistics.variance;

    const engine::PlannedProject plan = engine::planned_project("NET", measured.coordinate_text, measured.observation_text);
    const engine::PreAnalysis pre = engine::pre_analysis("NET", measured.coordinate_text, plan.observation_text,
                                                         datum + "n\n2\n", {{2, 7}});
    const rs::Solution& planned = pre.adjustment.run.report.solutions.at(0);
    const rs::Solution& full = measured.report.solutions[0];
    ASSERT_EQ(planned.stations.size(), full.stations.size());
    for (size_t st = 0; st < full.stations.size(); ++st)
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          if (!rs::given(full.stations[st].cov[p][q])) {
            EXPECT_FALSE(rs::given(planned.stations[st].cov[p][q]));
            continue;
          }
          EXPECT_NEAR(planned.stations[st].cov[p][q] * variance, full.stations[st].cov[p][q],
                      1e-9 * (1 + std::fabs(full.stations[st].cov[p][q])))
              << st << p << q;
          // The packed cofactor matrix holds the same figure, in cm^2.
          const long u = 3 * static_cast<long>(st) + 1 + p, w = 3 * static_cast<long>(st) + 1 + q;
          const long at = std::max(u, w) * (std::max(u, w) - 1) / 2 + std::min(u, w) - 1;
          EXPECT_NEAR(pre.cofactor.at(static_cast<size_t>(at)) * 100, planned.stations[st].cov[p][q], 1e-9);
        }
    const engine::SolutionFigures& f = pre.adjustment.figures.at(0);
    ASSERT_EQ(f.observations.size(), figures[0].observations.size());
    for (size_t k = 0; k < f.observations.size(); ++k) {
      EXPECT_NEAR(f.observations[k].redundancy, figures[0].observations[k].redundancy, 1e-9) << k;
      EXPECT_EQ(rs::given(f.observations[k].external_mm), rs::given(figures[0].observations[k].external_mm)) << k;
      if (rs::given(f.observations[k].external_mm)) {
        EXPECT_NEAR(f.observations[k].external_mm, figures[0].observations[k].external_mm, 1e-6) << k;
      }
    }
    EXPECT_NEAR(f.redundancy_sum, full.statistics.dof, 1e-9);
    for (int p = 0; p < 3; ++p)
      EXPECT_NEAR(f.pairs.at(0).cov[p][p] * variance, figures[0].pairs[0].cov[p][p], 1e-9 * (1 + figures[0].pairs[0].cov[p][p]));
    EXPECT_EQ(planned.statistics.variance, 1.0);
  }
}

}  // namespace
