// The external reliability against a finite difference: observation i of HILLNET observed
// nabla_i = sigma_i / sqrt(r_i) larger (an MDB with delta0 = 1), the project adjusted again, and
// the stations' shifts taken from the two full solutions. The adjustment is one linear step from
// the same approximate coordinates, so the shift is the linear response itself; what is left is
// the misclosure's rounding to 1e-6 cc or cm in the scratch file, some 1e-7 of nabla. The largest
// shift is where the engine says, as large, with its horizontal part, and no station moves more.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "fixture.h"
#include "raised_observation.h"
#include "run_command.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

const std::string example_stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";

// Observation `i` of NET raised by its MDB (delta0 = 1) and NET adjusted again: the largest shift
// of a station is the engine's external effect, where it says and with its horizontal part.
void expect_shift_as_reported(const SolvedRun& base, const std::string& obn, const std::string& answers, int i) {
  SCOPED_TRACE("observation " + std::to_string(i));
  const engine::ObservationFigures& o = base.figures[0].observations[i - 1];
  ASSERT_GT(o.redundancy, 0.01);
  const long double nabla = o.sigma / std::sqrt(o.redundancy);  // cc or cm
  const bool angle = geofit::is_angle(base.run.observations[i - 1].code);
  std::ofstream("NET.obn", std::ios::binary) << with_raised_value(obn, i, angle ? nabla / 10000 : nabla / 100);
  const SolvedRun raised = solved_run("NET", answers);
  const std::vector<rs::StationResult>& before = base.run.report.solutions[0].stations;
  const std::vector<rs::StationResult>& after = raised.run.report.solutions[0].stations;
  double largest = 0, horizontal = 0;
  int moved = 0;
  for (size_t s = 0; s < before.size(); ++s) {
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = (after[s].adjusted[c] - before[s].adjusted[c]) * 1000;
    const double shift = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EXPECT_LE(shift, o.external_mm * (1 + 1e-6)) << "station " << before[s].code << " moves more";
    if (shift > largest) largest = shift, horizontal = std::hypot(d[0], d[1]), moved = before[s].code;
  }
  EXPECT_NEAR(o.external_mm, largest, 1e-6 * largest);
  EXPECT_NEAR(o.external_horizontal_mm, horizontal, 1e-6 * largest);
  EXPECT_EQ(o.external_station, moved);
}

TEST(ExternalEffects, AreTheShiftOfTheStationsWhenTheObservationIsOffByItsMdb) {
  const std::string obn = read_fixture(example_stem + ".obn");
  for (const char* datum : {"1\n1\n7\n5\n1\n0\n", "2\n"}) {
    SCOPED_TRACE(datum[0] == '1' ? "fixed datum" : "free network");
    const std::string answers = std::string(datum) + "n\n2\n";
    TempDir dir;
    copy_network(example_stem, "NET");
    const SolvedRun base = solved_run("NET", answers);
    // One observation of each type: direction 1-7, angle 9-1-7, horizontal distance 2-8, spatial
    // distance 7-5, zenith angle 7-5, height difference 9-7.
    for (int i : {3, 20, 25, 35, 39, 45}) expect_shift_as_reported(base, obn, answers, i);
  }
}

// Generated stations in panels of 32 (the last of 6) in the pass, 30 observations a station
// taken 64 at a time by the members of the team: 230 stations, eight panels; in the sanitizer
// build, where each adjustment runs several times slower, 70 stations, three panels. The first
// observation, one from a station of the first panel to one of a later panel, the last of the
// first 64 and the first of the next, and the last.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int pass_stations = 70;
#else
constexpr int pass_stations = 230;
#endif
TEST(ExternalEffects, AreTheShiftOfTheStationsAcrossThePanelsAndItemsOfTheirPass) {
  TempDir dir;
  ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), std::to_string(pass_stations), "5", "NET"}).status, 0);
  const std::string obn = dir.read("NET.obn"), answers = "2\nn\n2\n";
  const SolvedRun base = solved_run("NET", answers);
  const std::vector<engine::ObservationFigures>& figures = base.figures[0].observations;
  const int last = 30 * pass_stations;
  ASSERT_EQ(figures.size(), static_cast<size_t>(last));
  const long block = 64;
  std::vector<int> with_effect;  // observation numbers
  for (size_t o = 0; o < figures.size(); ++o)
    if (figures[o].redundancy >= 1e-6) with_effect.push_back(static_cast<int>(o) + 1);
  ASSERT_GT(static_cast<long>(with_effect.size()), block);
  int across = 0;
  for (const rs::ObservationRecord& r : base.run.observations)
    if (!across && r.from <= 32 && r.to >= 33) across = r.line;  // one record a line
  ASSERT_GT(across, 0);
  for (int i : {1, across, with_effect[block - 1], with_effect[block], last}) expect_shift_as_reported(base, obn, answers, i);
}

}  // namespace
