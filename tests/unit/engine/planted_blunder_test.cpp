// A small Monte-Carlo of the minimal detectable bias: generated networks of nine stations (random
// normal errors with the standard errors written beside them, every seed fixed), a blunder of
// k MDB planted in one observation, MDB = delta0 sigma / sqrt(r) with delta0 = z(1 - alpha0/2)
// + z(beta0), beta0 = 0.8 and alpha0 the Sidak level of geofit3-view's data snooping, computed
// here with Boost.Math. Snooping at that level flags a blunder of 2 MDB in nearly every trial,
// one of 1 MDB in about beta0 of them and one of 0.5 MDB rarely (its power is some 7 %).
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "raised_observation.h"
#include "run_command.h"
#include "temp_dir.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace gv = geofit::view;

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int trials = 20;  // the sanitizer build runs the adjustment several times slower
#else
constexpr int trials = 40;
#endif

constexpr double power = 0.8;

// Data snooping of the first solution at geofit3-view's default level.
gv::SnoopingTest snooping(const rs::Run& run) { return gv::snooping_test(run.report.solutions[0], 0.05); }

TEST(PlantedBlunder, OfTwoMdbIsFlaggedInMostTrialsAndOfHalfAnMdbRarely) {
  const double sizes[] = {2, 1, 0.5};  // in MDB
  int flagged[3] = {0, 0, 0};
  const std::string answers = "2\ny\n2\n";  // free network, data snooping
  for (int t = 0; t < trials; ++t) {
    SCOPED_TRACE("seed " + std::to_string(100 + t));
    TempDir dir;
    ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "9", std::to_string(100 + t), "NET"}).status, 0);
    const std::string obn = dir.read("NET.obn");
    const SolvedRun base = solved_run("NET", answers);
    const gv::SnoopingTest clean = snooping(base.run);
    ASSERT_TRUE(clean.defined);
    const boost::math::normal z;
    const double delta0 = quantile(complement(z, clean.alpha0 / 2)) + quantile(z, power);
    // A well-controlled observation, another one every trial, of every type in turn.
    std::vector<int> candidates;
    for (size_t o = 0; o < base.figures[0].observations.size(); ++o)
      if (base.figures[0].observations[o].redundancy > 0.5) candidates.push_back(static_cast<int>(o));
    ASSERT_FALSE(candidates.empty());
    const int planted = candidates[(t * 37) % candidates.size()];
    const rs::ObservationRecord& record = base.run.observations[planted];
    const geofit::engine::ObservationFigures& o = base.figures[0].observations[planted];
    for (int k = 0; k < 3; ++k) {
      const double mdb = delta0 * o.sigma / std::sqrt(o.redundancy);  // cc or cm
      const bool angle = geofit::is_angle(record.code);
      long double blunder = sizes[k] * mdb / (angle ? 10000 : 100);
      // Either sign; a direction stays inside the circle that the project check accepts.
      if (t % 2 || (angle && record.value + blunder >= 400)) blunder = -blunder;
      std::ofstream("NET.obn", std::ios::binary) << with_raised_value(obn, planted + 1, blunder);
      const gv::SnoopingTest test = snooping(solved_run("NET", answers).run);
      flagged[k] += std::find(test.flagged.begin(), test.flagged.end(), planted) != test.flagged.end();
    }
  }
  EXPECT_GE(flagged[0], 0.9 * trials) << "2 MDB";
  EXPECT_GE(flagged[1], 0.6 * trials) << "1 MDB";
  EXPECT_LE(flagged[1], 0.95 * trials) << "1 MDB";
  EXPECT_LE(flagged[2], 0.25 * trials) << "0.5 MDB";
}

}  // namespace
