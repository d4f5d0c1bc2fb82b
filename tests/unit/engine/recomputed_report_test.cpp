// The recomputation's report held against the printed one: the same text is accepted and its
// figures replaced by the full-precision ones; a report with one figure edited is refused at the
// line of that figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "finished_run.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

// The demonstration network, station 1 fixed in xyz and 5 in x, with data snooping: its report
// NET.sl1 in the current directory.
struct RecomputedReport : ::testing::Test {
  TempDir dir;
  std::string printed;
  void SetUp() override {
    printed = finish_example_run("NET", example_fixed_datum, true);
    clean_up(true);
  }
  void TearDown() override { reset_globals(); }
};

TEST_F(RecomputedReport, OfTheSameTextIsAcceptedAtFullPrecision) {
  results::Run run = results::read_run("", "NET");
  const results::Solution before = run.report.solutions[0];
  const std::vector<engine::SolutionFigures> figures = engine::full_solution(run, {});
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_NEAR(figures[0].redundancy_sum, before.statistics.dof, 1e-6 * before.statistics.dof);
  // Station 2's adjusted x, printed 1850.387, is replaced by a figure within half a printed unit.
  const results::StationResult& full = run.report.solutions[0].stations[1];
  ASSERT_EQ(full.code, 2);
  EXPECT_NE(full.adjusted[0], before.stations[1].adjusted[0]);
  EXPECT_NEAR(full.adjusted[0], 1850.387, 0.0005);
}

TEST_F(RecomputedReport, WithOneFigureEditedIsRefusedAtItsLine) {
  // Line 42 holds station 2's adjusted coordinates and corrections; its dX -3.88 becomes -3.89.
  const std::string line = "           1850.387     3120.771      131.056     -3.88    -3.92     2.72\n";
  const size_t at = printed.find(line);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::count(printed.begin(), printed.begin() + at, '\n'), 41);
  std::string edited = printed;
  edited.replace(edited.find("-3.88", at), 5, "-3.89");
  dir.write("NET.sl1", edited);
  results::Run run = results::read_run("", "NET");
  try {
    engine::full_solution(run, {});
    FAIL() << "the edited report was accepted";
  } catch (const results::Refused& refused) {
    EXPECT_EQ(std::string(refused.what()).rfind("NET.sl1 line 42: ", 0), 0u) << refused.what();
  }
}

}  // namespace
