// geofit3-next --auto with the built programs: a generated network with two planted blunders and
// approximate coordinates metres off goes to a clean result in one command, and NEW.sl1 is byte for
// byte the report that geofit3, run piped on NEW with the report's datum and data snooping, writes;
// a report that does not match its files, NEW equal to NAME, an existing NEW without --force, an
// option of --auto without it, and an iteration that does not converge (NEW.log alone) are
// refused; --drop names the first observation renumbered.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "moved_stations.h"
#include "run_command.h"
#include "temp_dir.h"

namespace {

// Station 1 fixed in X, Y and Z, station 2 in Y; no data snooping (--auto asks it), no final
// file.
const std::string fixed_stations = "1\n1\n7\n2\n2\n0\n";
std::string dialogs(const std::string& name, bool snooping) { return name + "\n" + fixed_stations + (snooping ? "y" : "n") + "\n2\nn\n\n"; }

// NET: a generated network of nine stations, every station but 1 and 2 moved by up to 3 m, and
// errors of 40 sigma in observations 10 (a height difference) and 122 (a horizontal distance).
class AutoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "9", "4", "NET"}).status, 0);
    dir.write("NET.cor", moved_stations(dir.read("NET.cor"), 4));
    std::istringstream obn(dir.read("NET.obn"));
    std::string planted;
    int number = 0;
    for (std::string record; std::getline(obn, record);) {
      if (++number == 10 || number == 122) {
        std::istringstream f(record);
        std::string from, to, set, rest;
        double value, sigma;
        char line[120];
        f >> from >> to >> set >> value >> sigma;
        std::getline(f, rest);
        std::snprintf(line, sizeof line, "%s %s %s %.4f %.3f", from.c_str(), to.c_str(), set.c_str(),
                      value + 40 * sigma / 100, sigma);
        record = line + rest;
      }
      planted += record + "\n";
    }
    dir.write("NET.obn", planted);
    ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, dialogs("NET", false)).status, 0);
  }
  CommandRun next(const std::vector<std::string>& args) {
    std::vector<std::string> argv{built("geofit3-next")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(dir.path(), argv);
  }
  TempDir dir{false};
};

TEST_F(AutoRun, TakesTheFieldDataToACleanResultWhoseReportIsGeofit3sOwn) {
  const CommandRun run = next({"--auto", "NET", "NEW"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 observations removed (NET.obn 122, 10)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("geofit3-next: clean: no test value above the critical value"), std::string::npos) << run.out;
  const std::string log = dir.read("NEW.log");
  EXPECT_NE(log.find("NET.obn 10, height difference"), std::string::npos) << log;
  EXPECT_NE(log.find("measure it again"), std::string::npos) << log;
  // The report of geofit3 on NEW, in a directory of its own, with the datum and data snooping.
  TempDir again(false);
  again.write("NEW.cor", dir.read("NEW.cor"));
  again.write("NEW.obn", dir.read("NEW.obn"));
  ASSERT_EQ(run_command(again.path(), {built("geofit3")}, dialogs("NEW", true)).status, 0);
  const std::string report = again.read("NEW.sl1");
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(report == dir.read("NEW.sl1")) << "NEW.sl1 is not geofit3's report of NEW";
  // geofit3-next on NEW finds its corrections below the tolerance.
  const CommandRun check = run_command(again.path(), {built("geofit3-next"), "NEW", "NEXT"});
  EXPECT_NE(check.out.find("converged: the corrections are below the tolerance"), std::string::npos) << check.out;
}

TEST_F(AutoRun, RefusesWhatItCannotTrustAndWritesNothing) {
  // A report edited by one digit: the gate.
  std::string report = dir.read("NET.sl1");
  const size_t at = report.find("st.deviation");
  ASSERT_NE(at, std::string::npos);
  const size_t digit = report.find_first_of("123456789", report.find('.', at) + 1);
  report[digit] = report[digit] == '9' ? '8' : report[digit] + 1;
  const std::string intact = dir.read("NET.sl1");
  dir.write("NET.sl1", report);
  CommandRun run = next({"--auto", "NET", "NEW"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("NET.sl1 line"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.exists("NEW.log"));
  dir.write("NET.sl1", intact);
  EXPECT_EQ(next({"--auto", "NET", "NET"}).status, 2);
  EXPECT_EQ(next({"--robust", "NET", "NEW"}).status, 2);
  EXPECT_EQ(next({"--auto", "--solution", "1", "NET", "NEW"}).status, 2);
  // Not converging in one round: NEW.log alone, exit 1.
  run = next({"--auto", "--max-rounds", "1", "NET", "NEW"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("did not converge in 1 rounds"), std::string::npos) << run.err;
  EXPECT_TRUE(dir.exists("NEW.log"));
  EXPECT_FALSE(dir.exists("NEW.cor") || dir.exists("NEW.obn") || dir.exists("NEW.sl1"));
  // NEW.log exists now: refused without --force, and nothing changes.
  const std::string log = dir.read("NEW.log");
  run = next({"--auto", "NET", "NEW"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("NEW.log exists; --force overwrites it"), std::string::npos) << run.err;
  EXPECT_EQ(dir.read("NEW.log"), log);
  EXPECT_EQ(next({"--auto", "--force", "NET", "NEW"}).status, 0);
}

TEST_F(AutoRun, DropSaysWhichObservationIsRenumberedFirst) {
  const CommandRun run = next({"--drop", "10", "--drop", "11", "NET", "D"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("renumbered in D.obn: NET's observation 12 is 10 there"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// The worked example of the README: examples/FIELDNET, approximate coordinates to a decimetre and
// metres off, errors of 40 and 25 sigma planted in observations 9 (a height difference) and 50 (a horizontal distance), to a clean result.
TEST(AutoExample, FieldnetEndsCleanWithItsTwoBlundersRemoved) {
  TempDir dir(false);
  for (const char* ext : {".cor", ".obn"}) {
    std::ifstream in(std::string(GEOFIT3_EXAMPLES) + "/FIELDNET" + ext, std::ios::binary);
    dir.write(std::string("FIELDNET") + ext, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, dialogs("FIELDNET", false)).status, 0);
  const CommandRun run = run_command(dir.path(), {built("geofit3-next"), "--auto", "FIELDNET", "CLEAN"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 observations removed (FIELDNET.obn 9, 50)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("geofit3-next: clean:"), std::string::npos) << run.out;
}

}  // namespace
