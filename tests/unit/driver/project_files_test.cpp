// The project input files: the check that refuses a broken project (the program's, and the same
// from the companions' reader of a finished run), the first pass, the loading of the stations and
// the list of instrument stations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "results/results.h"
#include "temp_dir.h"

using namespace geofit;
using namespace std::string_literals;

namespace {

struct ProjectFilesTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { reset_globals(); }
  void TearDown() override { reset_globals(); }

  // Opens NET.cor and NET.obn as the run does after the name was accepted.
  void open_project(const std::string& cor, const std::string& obn) {
    dir.write("NET.cor", cor);
    dir.write("NET.obn", obn);
    projectname = "NET";
    ASSERT_TRUE(open_project_files());
  }
  // The program's check of the open project files: its message, "" when it accepts them.
  std::string program_refusal() {
    std::string message;
    try {
      check_project();
    } catch (const Failure& failure) {
      message = failure.message;
    }
    std::fclose(fptr4);
    std::fclose(fptr5);
    return message;
  }
  // The companions' reading of the same files as a finished run: its message, "" when they accept
  // them and go on to the report (an empty one here, read only after the project files).
  std::string companions_refusal() {
    dir.write("NET.sl1", "");
    try {
      results::read_run(dir.path(), "NET");
    } catch (const results::Refused& refused) {
      const std::string message = refused.what();
      return message.rfind("NET.sl1 ", 0) == 0 ? "" : message;
    }
    ADD_FAILURE() << "an empty report accepted";
    return "";
  }
  // Both readings of a project: each refuses it with `message`, or each accepts it ("").
  void expect_both(const std::string& cor, const std::string& obn, const std::string& message) {
    reset_globals();
    open_project(cor, obn);
    EXPECT_EQ(program_refusal(), message) << "the program";
    EXPECT_EQ(companions_refusal(), message) << "the companions";
  }
  void load(const std::string& cor, const std::string& obn) {
    open_project(cor, obn);
    check_project();
    read_project();
  }
};

const char* const square = "10 0 0 100\n3 100 0 101\n7 100 100 102\n";

TEST_F(ProjectFilesTest, CodesNeedNotBeSortedOrConsecutive) {
  load(square, "10 3 0 100.0 1 3 0 0\n3 7 0 100.0 1 3 0 0\n");
  EXPECT_EQ(n1, 3);
  EXPECT_EQ(n1_max, 10);
  EXPECT_EQ(idst[1], 10);
  EXPECT_EQ(idst[2], 3);
  EXPECT_EQ(idst[3], 7);
  EXPECT_EQ(idinv[3], 2);
  EXPECT_EQ(idinv[10], 1);
  EXPECT_EQ(idinv[7], 3);
  EXPECT_EQ(x[2], 100.0L);
  EXPECT_EQ(z[3], 102.0L);
  EXPECT_EQ(n2, 9);
  EXPECT_EQ(nu, 9);
  EXPECT_EQ(n2v, 45);
  EXPECT_EQ(nd, 0);
  EXPECT_EQ(nd_max, 0);
  EXPECT_EQ(nstp, 0);  // a station with only distances from it is no instrument station
  EXPECT_EQ(fptr4, nullptr);
  EXPECT_EQ(fptr5, nullptr);
}

TEST_F(ProjectFilesTest, RecordsMaySpanLinesOrShareOne) {
  load("10\n0 0\n100 3 100 0\t101 7 100\n100\n102", "10 3 0\n100.0 1\n3 0 0 10 7 0 5.0 1 3 0 0\n");
  EXPECT_EQ(n1, 3);
  EXPECT_EQ(idst[3], 7);
  EXPECT_EQ(y[3], 100.0L);
  EXPECT_EQ(z[3], 102.0L);
}

TEST_F(ProjectFilesTest, DirectionSetsAndInstrumentStationsInOrderOfFirstAppearance) {
  load(square,
       "3 7 0 100.0 1 3 0 0\n"        // distance only: 3 is not yet an instrument station
       "7 10 9 0.0 10 1 0 0\n"        // set 9 at station 7
       "10 3 4 0.0 10 1 0 0\n"        // set 4 at station 10
       "7 3 9 50.0 10 1 0 0\n"        // set 9 again
       "3 10 0 100.0 10 5 1.5 1.5\n"  // zenith angle: 3 is an instrument station now
       "10 7 0 0.5 1 6 0 0\n");
  EXPECT_EQ(nd, 2);
  EXPECT_EQ(nd_max, 9);
  EXPECT_EQ(nu, 11);
  ASSERT_EQ(nstp, 3);
  EXPECT_EQ(stat_ins[1], 7);
  EXPECT_EQ(stat_ins[2], 10);
  EXPECT_EQ(stat_ins[3], 3);
}

TEST_F(ProjectFilesTest, TheCaseOfTheTypedNameIsKept) {
  dir.write("MyNet.cor", square);
  dir.write("MyNet.obn", "10 3 0 100.0 1 3 0 0\n");
  projectname = "MyNet";
  ASSERT_TRUE(open_project_files());
  EXPECT_EQ(fname1, "MyNet.cor");
  EXPECT_EQ(fname2, "MyNet.obn");
  EXPECT_EQ(fname3, "MyNet.sl1");
  EXPECT_EQ(fname4, "MyNet.st1");
  std::fclose(fptr4);
  std::fclose(fptr5);
}

// Every rule of the file formats, with the message that names file, line and fault: the program
// and the companions refuse each case alike.
TEST_F(ProjectFilesTest, ABrokenProjectIsRefusedWithFileLineAndFault) {
  const std::string ok_obs = "10 3 7 100.0 1 2 0 0\n";  // an angle reaches every station of square
  struct Case {
    std::string cor, obn, message;
  } cases[] = {
      {"", ok_obs, "NET.cor holds no station"},
      {square, "", "NET.obn holds no observation"},
      {square, " \n\t\r\n", "NET.obn holds no observation"},
      {"10 0 0 100\n3 100 x 101\n", ok_obs, "NET.cor line 2: field 3 \"x\" is not a number"},
      {"10 0 0 100\n3.5 100 0 101\n", ok_obs, "NET.cor line 2: field 1 \"3.5\" is not a whole number"},
      {"10 0 0 100\n3 100 0\n", ok_obs, "NET.cor line 2: the record ends before its field 4"},
      {"10 0 0 100\n10 100 0 101\n", ok_obs, "NET.cor line 2: station 10 appears twice"},
      {"10 0 0 100\n0 100 0 101\n", ok_obs, "NET.cor line 2: station code 0 is not positive"},
      {"10 0 0 100\n-4 100 0 101\n", ok_obs, "NET.cor line 2: station code -4 is not positive"},
      {"10 0 0 100\n32768 100 0 101\n", ok_obs, "NET.cor line 2: station code 32768 is above 32767"},
      {"10 0 0 100\n3 100 0 nan\n", ok_obs, "NET.cor line 2: field 4 \"nan\" is not a number"},
      {"10 0 0 100\n3 100 0 \x1b[2J\x01\n", ok_obs, "NET.cor line 2: a control character"},
      // A NUL ends a string in C, but not a token: "0\0" is no number, and no later pass can stop at it.
      {"10 0 0 100\n3 100 0 0\0\n7 100 100 102\n"s, ok_obs, "NET.cor line 2: a control character"},
      {square, "10 3 7 100.0 1 2\0 0 0\n"s, "NET.obn line 1: a control character"},
      {square, ok_obs + "10 3 0 100.0 1 3 0 0\v\n", "NET.obn line 2: a control character"},
      {square + std::string("\x7f\n"), ok_obs, "NET.cor line 4: a control character"},
      // A station that no observation reaches.
      {square + std::string("5 0 0 50\n"), ok_obs, "NET.cor line 4: station 5 has no observation"},
      {"10 0 0 100\n5 0 0 50\n3 100 0 101\n7 100 100 102\n6 1 1 1\n", ok_obs, "NET.cor line 2: station 5 has no observation"},
      {"10 0 0 100\n3 100 0 1.00000000000000000000x\n", ok_obs,
       "NET.cor line 2: field 4 \"1.00000000000000...\" is not a number"},
      {square, ok_obs + "10 12 0 100.0 1 3 0 0\n", "NET.obn line 2: station 12 is not in NET.cor"},
      {square, ok_obs + "10\n3 0 100.0 1\n9 0 0\n", "NET.obn line 4: observation code 9 is not 1 to 6"},
      {square, ok_obs + "10 3 0 100.0 1 0 0 0\n", "NET.obn line 2: observation code 0 is not 1 to 6"},
      {square, ok_obs + "10 3 0 100.0 1 3 0\n", "NET.obn line 2: the record ends before its field 8"},
      {square, ok_obs + "10 3 0 100.0 0 3 0 0\n", "NET.obn line 2: the m.s.e. is not positive"},
      {square, ok_obs + "10 3 0 100.0 -1 3 0 0\n", "NET.obn line 2: the m.s.e. is not positive"},
      {square, "10 3 4 0.0 10 1 0 0\n10 7 5 50.0 10 1 0 0\n", "NET.obn line 2: station 10 has the set numbers 4 and 5"},
      {square, "10 3 4 0.0 10 1 0 0\n7 3 4 50.0 10 1 0 0\n", "NET.obn line 2: set 4 is used at stations 10 and 7"},
      {square, "10 3 0 0.0 10 1 0 0\n", "NET.obn line 1: set number 0 is not positive"},
      {square, "10 3 12 0.0 10 2 0 0\n", "NET.obn line 1: station 12 is not in NET.cor"},
      {square, "10 3 3 0.0 10 2 0 0\n", "NET.obn line 1: the two targets of the angle are one station"},
      {square, "10 3 0 0.0 10 7000000 0 0\n", "NET.obn line 1: observation code 7000000 is not 1 to 6"},
      {square, "10 3 70000 100.0 1 3 0 0\n", "NET.obn line 1: field 3 \"70000\" is outside -9999 to 32767"},
      {square, "10 10 0 0.0 1 6 0 0\n", "NET.obn line 1: the observation goes from station 10 to itself"},
      // Stations at one horizontal position: the horizontal observations are undefined ...
      {square + std::string("5 0 0 50\n"), "10 5 0 0.0 10 1 0 0\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m horizontally"},
      {square + std::string("5 0 0 50\n"), "3 7 10 0.0 10 2 0 0\n10 3 5 0.0 10 2 0 0\n", "NET.obn line 2: stations 10 and 5 are closer than 0.001 m horizontally"},
      {square + std::string("5 0 0 50\n"), "10 5 0 50.0 1 3 0 0\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m horizontally"},
      {square + std::string("5 0 0 50\n"), "10 5 0 0.0 10 5 1 1\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m horizontally"},
      {square + std::string("5 0 0 100\n"), "10 5 0 50.0 1 4 0 0\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m"},
      // ... and so are two stations closer than the 0.001 m that the model resolves.
      {square + std::string("5 1e-200 0 50\n"), "10 5 0 0.0 10 1 0 0\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m horizontally"},
      {square + std::string("5 0.0005 0.0005 100.0005\n"), "10 5 0 50.0 1 4 0 0\n", "NET.obn line 1: stations 10 and 5 are closer than 0.001 m"},
      // Numbers that only a reading of every form strtold knows would take, or beyond what the
      // arithmetic (square roots and arc tangents in double) carries.
      {"10 0x1p3000 0 100\n", ok_obs, "NET.cor line 1: field 2 \"0x1p3000\" is not a number"},
      {"10 0 0 100\n3 100 0 -inf\n", ok_obs, "NET.cor line 2: field 4 \"-inf\" is not a number"},
      {"10 0 0 100\n3 100 0 infinity\n", ok_obs, "NET.cor line 2: field 4 \"infinity\" is not a number"},
      {"10 0 0 100\n3 100 1e99999 101\n", ok_obs, "NET.cor line 2: field 3 \"1e99999\" is not a number"},
      {"10 0 0 100\n3 .e5 0 101\n", ok_obs, "NET.cor line 2: field 2 \".e5\" is not a number"},
      {"10 0 0 100\n0x7 100 0 101\n", ok_obs, "NET.cor line 2: field 1 \"0x7\" is not a whole number"},
      {"10 1e200 0 100\n", ok_obs, "NET.cor line 1: X \"1e200\" is outside -10000000 to 10000000 m"},
      {"10 0 0 100\n3 100 -10000000.001 101\n", ok_obs, "NET.cor line 2: Y \"-10000000.001\" is outside -10000000 to 10000000 m"},
      {"10 0 0 1e4000\n", ok_obs, "NET.cor line 1: Z \"1e4000\" is outside -10000000 to 10000000 m"},
      {square, "10 3 7 1e154 1 2 0 0\n", "NET.obn line 1: the observed value \"1e154\" is outside -400 to 400 grad"},
      {square, ok_obs + "10 3 9 -400.5 1 1 0 0\n", "NET.obn line 2: the observed value \"-400.5\" is outside -400 to 400 grad"},
      {square, ok_obs + "10 3 0 -5 1 3 0 0\n", "NET.obn line 2: the observed value \"-5\" is outside 0.001 to 9999999.9999 m"},
      {square, ok_obs + "10 3 0 0 1 4 0 0\n", "NET.obn line 2: the observed value \"0\" is outside 0.001 to 9999999.9999 m"},
      {square, ok_obs + "10 3 0 2e7 1 6 0 0\n", "NET.obn line 2: the observed value \"2e7\" is outside -999999.9999 to 9999999.9999 m"},
      {square, ok_obs + "10 3 0 100 0.0000014 3 0 0\n", "NET.obn line 2: the m.s.e. \"0.0000014\" is outside 0.001 to 100000 cm"},
      {square, ok_obs + "10 3 0 100 1e300 5 0 0\n", "NET.obn line 2: the m.s.e. \"1e300\" is outside 0.001 to 100000 cc"},
      {square, ok_obs + "10 3 0 100 0x10 5 0 0\n", "NET.obn line 2: field 5 \"0x10\" is not a number"},
      {square, ok_obs + "10 3 0 100 1 5 nan 0\n", "NET.obn line 2: field 7 \"nan\" is not a number"},
      {square, ok_obs + "10 3 0 100 1 5 1e200 0\n", "NET.obn line 2: the instrument height \"1e200\" is outside -1000 to 1000 m"},
      {square, ok_obs + "10 3 0 100 1 3 0 -1000.01\n", "NET.obn line 2: the target height \"-1000.01\" is outside -1000 to 1000 m"},
  };
  for (const auto& c : cases) expect_both(c.cor, c.obn, c.message);
}

// A directory in place of a project file opens for reading on POSIX systems, but gives no byte;
// it is refused, and not taken for an empty file.
TEST_F(ProjectFilesTest, ADirectoryInPlaceOfAProjectFileIsRefused) {
  for (const char* ext : {".cor", ".obn"}) {
    reset_globals();
    dir.write("NET.cor", square);
    dir.write("NET.obn", "10 3 7 100.0 1 2 0 0\n");
    std::filesystem::remove(dir.path() + "/NET" + ext);
    std::filesystem::create_directory(dir.path() + "/NET" + ext);
    projectname = "NET";
    ASSERT_TRUE(open_project_files());
    EXPECT_EQ(program_refusal(), std::string("NET") + ext + " cannot be read");
    EXPECT_NE(companions_refusal().find(std::string("NET") + ext + ": cannot be read"), std::string::npos);
    std::filesystem::remove(dir.path() + "/NET" + ext);
  }
}

// The bounds of every range are inside it, for the program and the companions.
TEST_F(ProjectFilesTest, NumbersAtTheBoundsOfTheirRangesAreAccepted) {
  expect_both("10 -10000000 10000000 -1e7\n3 0 0 0\n7 0.001 0 1000\n",
               "10 3 7 -400 0.001 2 1000 -1000\n"
               "3 10 0 400 1e5 5 -1000 1000\n"
               "3 7 32767 0.001 0.001 3 0 0\n"    // 0.001 m apart: just far enough
               "7 3 0 9999999.9999 100000 4 0 0\n"
               "7 10 0 -999999.9999 0.001 6 0 0\n"
               "10 7 -9999 9999999.9999 1 6 0 0\n"
               "7 3 0 +1.5E+2 1 6 0 0\n",          // sign and exponent letters
              "");
}

// The report prints the observed value with "%13.4Lf" and the third integer with "%6d" right
// after the "to" column: the largest values that the check accepts keep a blank before them
// there, the next ones it refuses would fill the column and run into the one before it.
TEST_F(ProjectFilesTest, ValuesThatWouldFillTheirReportColumnAreRefused) {
  struct Case {
    const char *record, *inside, *outside, *conversion, *message;
  } cases[] = {
      {"10 3 0 %s 1 3 0 0\n", "9999999.9999", "10000000", "%13.4Lf",
       "the observed value \"10000000\" is outside 0.001 to 9999999.9999 m"},
      {"10 3 0 %s 1 4 0 0\n", "9999999.9999", "9999999.99996", "%13.4Lf",
       "the observed value \"9999999.99996\" is outside 0.001 to 9999999.9999 m"},
      {"10 3 0 %s 1 6 0 0\n", "9999999.9999", "10000000", "%13.4Lf",
       "the observed value \"10000000\" is outside -999999.9999 to 9999999.9999 m"},
      {"10 3 0 %s 1 6 0 0\n", "-999999.9999", "-1000000", "%13.4Lf",
       "the observed value \"-1000000\" is outside -999999.9999 to 9999999.9999 m"},
      {"10 3 %s 100 1 3 0 0\n", "-9999", "-10000", "%6.0Lf", "field 3 \"-10000\" is outside -9999 to 32767"},
      {"10 3 %s -5 1 6 0 0\n", "-9999", "-10000", "%6.0Lf", "field 3 \"-10000\" is outside -9999 to 32767"},
  };
  const std::string ok_obs = "10 3 7 100.0 1 2 0 0\n";
  for (const Case& c : cases) {
    char in[80], out[80], shown[40];
    std::snprintf(in, sizeof in, c.record, c.inside);
    std::snprintf(out, sizeof out, c.record, c.outside);
    std::snprintf(shown, sizeof shown, c.conversion, std::strtold(c.inside, nullptr));
    EXPECT_EQ(shown[0], ' ') << c.inside << " fills its column";
    std::snprintf(shown, sizeof shown, c.conversion, std::strtold(c.outside, nullptr));
    EXPECT_NE(shown[0], ' ') << c.outside << " leaves a blank";
    expect_both(square, ok_obs + in, "");
    expect_both(square, ok_obs + out, std::string("NET.obn line 2: ") + c.message);
  }
}

TEST_F(ProjectFilesTest, StationsAtOneHorizontalPositionAreFineForSpatialDistanceAndLevelling) {
  expect_both(square + std::string("5 0 0 50\n"), "10 5 0 50.0 1 4 0 0\n10 5 0 -50.0 1 6 0 0\n10 3 7 1.0 1 2 0 0\n", "");
}

TEST_F(ProjectFilesTest, AProjectBeyondThe16BitLimitsIsRefused) {
  std::string cor;
  for (int code = 1; code <= 10923; ++code) cor += std::to_string(code) + " " + std::to_string(code) + " 0 0\n";
  expect_both(cor, "1 2 0 1.0 1 3 0 0\n", "NET.cor, NET.obn: 32769 unknowns, more than 32767");
}

}  // namespace
