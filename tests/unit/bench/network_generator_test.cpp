// The generator of test networks keeps within the 32767 observations of a project at any size,
// so that the project check accepts what it writes, and refuses a size no design fits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "build_tree.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

int generate(int stations) {
  return std::system((std::string(built("bench/gen_net")) + " " + std::to_string(stations) + " 3 NET 2>/dev/null").c_str());
}

TEST(NetworkGenerator, EverySizeKeepsWithinTheObservationsOfAProject) {
  // 1092 is the last size of the full design, 2400 passed the limit before the designs were
  // counted, 8191 fills the 32767 unknowns with one direction set a station.
  for (int stations : {1092, 1093, 2400, 3600, 5100, 8191}) {
    SCOPED_TRACE(stations);
    TempDir dir;
    ASSERT_EQ(generate(stations), 0);
    std::istringstream obn(dir.read("NET.obn"));
    long observations = 0;
    std::set<int> sets;
    for (std::string line; std::getline(obn, line); ++observations) {
      std::istringstream fields(line);
      int from, to, third, code;
      double value, mse;
      fields >> from >> to >> third >> value >> mse >> code;
      if (code == 1) sets.insert(third);
    }
    EXPECT_LE(observations, 32767);
    // Overdetermined: more observations than unknowns less the datum defect of 4.
    EXPECT_GT(observations, 3L * stations + static_cast<long>(sets.size()) - 4 + stations / 10);
    reset_globals();
    projectname = "NET";
    ASSERT_TRUE(open_project_files());
    EXPECT_NO_THROW(check_project());
    if (fptr4) std::fclose(fptr4);
    if (fptr5) std::fclose(fptr5);
    reset_globals();
  }
}

TEST(NetworkGenerator, SizeThatNoDesignFitsIsRefused) {
  TempDir dir;
  EXPECT_EQ(WEXITSTATUS(generate(8300)), 2);
  EXPECT_FALSE(dir.exists("NET.obn"));
}

}  // namespace
