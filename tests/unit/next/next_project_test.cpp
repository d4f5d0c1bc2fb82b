// The files of the next project keep the layout of the old ones: the coordinates replaced in
// place, right-aligned columns kept, fixed coordinates untouched; dropped observations leave
// with their lines, or alone where they share a line.
#include <gtest/gtest.h>

#include "next/next.h"
#include "results/results.h"

namespace {

namespace rs = geofit::results;

// The files of a run as the companions read them: a project the program accepts.
rs::Run run_of(const std::string& cor, const std::string& obn) {
  rs::Run run;
  run.coordinate_text = cor;
  run.observation_text = obn;
  rs::ProjectRecords records = rs::check_project_files(run.coordinate_text, "NET.cor", run.observation_text, "NET.obn");
  run.coordinates = records.coordinates;
  run.observations = records.observations;
  return run;
}

TEST(NextCoordinates, CorrectionsReplaceTheNumbersInTheirPlaces) {
  const std::string cor =
      "   1      100.000      200.000     10.000\n"  // fixed in x, y and z
      "   2\t300.00\t400.0\n\t 20.1234567\n";         // a record over two lines, with tabs
  rs::Run run = run_of(cor, "1 2 0 100.0 1 3 0 0\n");
  rs::Solution s;
  s.stations.resize(2);
  s.stations[1].correction[0] = 1.25;   // cm
  s.stations[1].correction[1] = -0.04;
  s.stations[1].correction[2] = 100.0;  // 1 m
  EXPECT_EQ(geofit::next::next_coordinates(run, s, 4),
            "   1      100.000      200.000     10.000\n"
            "   2\t300.0125\t399.9996\n\t 21.1234567\n");
  // A right-aligned column keeps its width as the number grows by a decimal.
  run = run_of("   7     1000.000     2000.000\n   100.000\n8 0 0 0\n", "7 8 0 100.0 1 3 0 0\n");
  s.stations.resize(2);
  s.stations[1] = rs::StationResult{};  // fixed: no corrections
  s.stations[0].correction[0] = -3.88;
  s.stations[0].correction[1] = 0;
  s.stations[0].correction[2] = 2.72;
  EXPECT_EQ(geofit::next::next_coordinates(run, s, 4), "   7     999.9612    2000.0000\n  100.0272\n8 0 0 0\n");
  // A coordinate that the correction brings to zero has no sign, though the sum of 0.0001 and
  // -0.01 cm, neither exact in binary, is a little below zero.
  run = run_of("8 0.0001 -0.0002 5.00000\n9 10 0 0\n", "8 9 0 10.0 1 3 0 0\n");
  s.stations[0].correction[0] = -0.01;
  s.stations[0].correction[1] = 0.02;
  s.stations[0].correction[2] = -0.01;
  EXPECT_EQ(geofit::next::next_coordinates(run, s, 4), "8 0.0000 0.0000 4.99990\n9 10 0 0\n");
}

TEST(NextObservations, DroppedRecordsLeaveWithTheirLinesOrAlone) {
  const std::string obn =
      "1 4 0 10.0 1 3 0 0\n"
      "1 3 0 20.0 1 3 0 0   2 3 0 30.0 1 3 0 0\n"
      "2 4 0\n  40.0 1 3 0 0\n"
      "3 4 0 50.0 1 3 0 0";  // the last line has no line end
  const std::string cor = "1 0 0 0\n2 10 0 0\n3 0 20 0\n4 30 30 0\n";
  const rs::Run run = run_of(cor, obn);
  struct Case {
    std::vector<int> drop;
    const char* kept;
  };
  const Case cases[] = {
      {{}, nullptr},
      {{1}, "1 3 0 20.0 1 3 0 0   2 3 0 30.0 1 3 0 0\n2 4 0\n  40.0 1 3 0 0\n3 4 0 50.0 1 3 0 0"},
      {{3}, "1 4 0 10.0 1 3 0 0\n1 3 0 20.0 1 3 0 0   \n2 4 0\n  40.0 1 3 0 0\n3 4 0 50.0 1 3 0 0"},
      {{4, 5}, "1 4 0 10.0 1 3 0 0\n1 3 0 20.0 1 3 0 0   2 3 0 30.0 1 3 0 0\n"},
      {{2, 3}, "1 4 0 10.0 1 3 0 0\n   \n2 4 0\n  40.0 1 3 0 0\n3 4 0 50.0 1 3 0 0"},
  };
  for (const Case& c : cases) {
    const std::string kept = geofit::next::next_observations(run, c.drop);
    EXPECT_EQ(kept, c.kept ? c.kept : obn) << c.drop.size();
    EXPECT_EQ(rs::check_project_files(cor, "NEW.cor", kept, "NEW.obn").observations.size(),
              run.observations.size() - c.drop.size());
  }
}

TEST(LargestCorrection, LargestMagnitudeOfTheFreeCoordinates) {
  rs::Solution s;
  s.stations.resize(3);
  s.stations[0].code = 4;  // fixed: no corrections
  s.stations[1].code = 9;
  s.stations[1].correction[0] = 0.5;
  s.stations[1].correction[2] = -2.25;
  s.stations[2].code = 2;
  s.stations[2].correction[1] = 2.0;
  const auto largest = geofit::next::largest_correction(s);
  EXPECT_EQ(largest.code, 9);
  EXPECT_EQ(largest.axis, 2);
  EXPECT_EQ(largest.cm, -2.25);
  EXPECT_EQ(geofit::next::largest_correction(rs::Solution{}).code, 0);
}

}  // namespace
