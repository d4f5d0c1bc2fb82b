// The external reliability against a finite difference: observation i of HILLNET observed
// nabla_i = sigma_i / sqrt(r_i) larger (an MDB with delta0 = 1), the project adjusted again, and
// the stations' shifts taken from the two full solutions. The adjustment is one linear step from
// the same approximate coordinates, so the shift is the linear response itself; what is left is
// the misclosure's rounding to 1e-6 cc or cm in the scratch file, some 1e-7 of nabla. The largest
// shift is where the engine says, as large, with its horizontal part, and no station moves more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "fixture.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

const std::string example_stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";

// HILLNET's observation file, one record a line, with the observed value of record `number`
// raised by `delta` (grad or m).
std::string with_raised_value(int number, long double delta) {
  std::istringstream in(read_fixture(example_stem + ".obn"));
  std::string out;
  int at = 0;
  for (std::string line; std::getline(in, line);) {
    if (++at == number) {
      std::istringstream fields(line);
      std::string from, to, third, value, rest;
      fields >> from >> to >> third >> value;
      std::getline(fields, rest);
      char raised[40];
      std::snprintf(raised, sizeof raised, "%.10Lf", std::stold(value) + delta);
      line = from + " " + to + " " + third + " " + raised + rest;
    }
    out += line + "\n";
  }
  return out;
}

// The project of the current directory adjusted with `answers`, with its full solution: the
// report's figures are then those at full precision.
struct Solved {
  rs::Run run;
  std::vector<engine::SolutionFigures> figures;
};
Solved solved_net(const std::string& answers) {
  Solved s{adjusted_run("NET", answers), {}};
  s.figures = engine::full_solution(s.run, {});
  return s;
}

TEST(ExternalEffects, AreTheShiftOfTheStationsWhenTheObservationIsOffByItsMdb) {
  // One observation of each type: direction 1-7, angle 9-1-7, horizontal distance 2-8, spatial
  // distance 7-5, zenith angle 7-5, height difference 9-7.
  const int observations[] = {3, 20, 25, 35, 39, 45};
  for (const char* datum : {"1\n1\n7\n5\n1\n0\n", "2\n"}) {
    SCOPED_TRACE(datum[0] == '1' ? "fixed datum" : "free network");
    const std::string answers = std::string(datum) + "n\n2\n";
    TempDir dir;
    dir.write("NET.cor", read_fixture(example_stem + ".cor"));
    dir.write("NET.obn", read_fixture(example_stem + ".obn"));
    const Solved base = solved_net(answers);
    const std::vector<rs::StationResult>& before = base.run.report.solutions[0].stations;
    for (int i : observations) {
      SCOPED_TRACE("observation " + std::to_string(i));
      const engine::ObservationFigures& o = base.figures[0].observations[i - 1];
      ASSERT_GT(o.redundancy, 0.01);
      const long double nabla = o.sigma / std::sqrt(o.redundancy);  // cc or cm
      const bool angle = geofit::is_angle(base.run.observations[i - 1].code);
      dir.write("NET.obn", with_raised_value(i, angle ? nabla / 10000 : nabla / 100));
      const Solved raised = solved_net(answers);
      const std::vector<rs::StationResult>& after = raised.run.report.solutions[0].stations;
      double largest = 0, horizontal = 0;
      int moved = 0;
      for (size_t s = 0; s < before.size(); ++s) {
        double shift[3];
        for (int c = 0; c < 3; ++c) shift[c] = (after[s].adjusted[c] - before[s].adjusted[c]) * 1000;
        const double dx = shift[0], dy = shift[1], dz = shift[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_LE(d, o.external_mm * (1 + 1e-6)) << "station " << s + 1 << " moves more";
        if (d > largest) largest = d, horizontal = std::hypot(dx, dy), moved = static_cast<int>(s) + 1;
      }
      EXPECT_NEAR(o.external_mm, largest, 1e-6 * largest);
      EXPECT_NEAR(o.external_horizontal_mm, horizontal, 1e-6 * largest);
      EXPECT_EQ(o.external_station, moved);  // HILLNET's codes are 1 .. 9 in file order
    }
  }
}

}  // namespace
