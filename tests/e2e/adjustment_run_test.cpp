// Piped runs of whole adjustments: the report of the demonstration network with either datum, a
// datum that leaves the network singular, and a network without redundancy.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "run_program.h"

namespace {

struct AdjustmentRun : ::testing::Test {
  TempDir dir{false};
  void copy(const std::string& stem, const std::string& name) {
    for (const char* ext : {".cor", ".obn"})
      std::filesystem::copy_file(stem + ext, dir.path() + "/" + name + ext);
  }
};

const std::string example = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";

TEST_F(AdjustmentRun, BothDataGiveACompleteReportWithoutNanOrInf) {
  copy(example, "NET");
  for (const std::string datum : {"1\n1\n7\n5\n1\n0\n", "2\n"}) {
    ProgramRun run = run_program(dir.path(), "NET\n" + datum + "n\n2\nn\n\n");
    EXPECT_EQ(run.status, 0);
    std::string report = dir.read("NET.sl1");
    for (const char* section : {" 1.1 SOLUTION OF THE NORMAL EQUATIONS:", " 1.2 ADJUSTED DATA:",
                                " 1.3 A-POSTERIORI ERRORS:", " 1.4 ACCURACY ESTIMATION:", " Point:  9"})
      EXPECT_NE(report.find(section), std::string::npos) << section;
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_EQ(report.find("inf"), std::string::npos);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1"}));
  }
}

TEST_F(AdjustmentRun, ADatumThatLeavesTheNetworkSingularEndsWithAMessageAndNoReport) {
  copy(example, "NET");
  // Station 1 fixed in X and Y only: heights and rotation stay free.
  ProgramRun run = run_program(dir.path(), "NET\n1\n1\n4\n0\n\n");
  EXPECT_EQ(run.status, 1);
  const size_t shown = run.output.find("The normal equations are singular");
  ASSERT_NE(shown, std::string::npos);
  // The screen of the message is printed once, not again before the closing sequence.
  EXPECT_EQ(run.output.find("The normal equations are singular", shown + 1), std::string::npos) << run.output;
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
}

// A NUL byte in either file is refused by the check before anything is created; in the
// coordinate file it used to send the first pass past its arrays, in the observation file it
// silently dropped every observation after it.
TEST_F(AdjustmentRun, ANulByteInAProjectFileIsRefusedBeforeAnythingIsCreated) {
  using namespace std::string_literals;
  struct Case {
    std::string cor, obn, message;
  } cases[] = {
      {"1 0 0 0\0\n2 1 1 1\n"s, "2 1 1 0 5 1 0 0\n", "FZ.cor line 1: a control character"},
      {"1 0 0 0\n2 1 1 1\n3 5 0 0\n", "2 1 0 1.41 1 4 0 0\n3 2 0 4.1\0 1 3 0 0\n3 1 0 5 1 3 0 0\n"s,
       "FZ.obn line 2: a control character"},
  };
  for (const auto& c : cases) {
    dir.write("FZ.cor", c.cor);
    dir.write("FZ.obn", c.obn);
    ProgramRun run = run_program(dir.path(), "FZ\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(dir.files(), (std::set<std::string>{"FZ.cor", "FZ.obn"}));
  }
}

TEST_F(AdjustmentRun, ANetworkWithoutRedundancySaysTheVarianceIsNotDefined) {
  dir.write("EXACT.cor", "1 1200 900 900\n2 900 600 900\n3 600 900 900\n5 900 900 1300\n");
  dir.write("EXACT.obn", "1 5 0 499.99 1 4 0 0\n2 5 0 500.00 1 4 0 0\n3 5 0 500.01 1 4 0 0\n");
  ProgramRun run = run_program(dir.path(), "EXACT\n1\n1\n7\n2\n7\n3\n7\n0\nn\n2\nn\n\n");
  EXPECT_EQ(run.status, 0);
  std::string report = dir.read("EXACT.sl1");
  EXPECT_NE(report.find("     - degrees of freedom              =      0\n"), std::string::npos);
  EXPECT_NE(report.find("the a-posteriori variance is not defined"), std::string::npos);
  EXPECT_NE(report.find("the a-priori variance factor 1 is used"), std::string::npos);
  EXPECT_EQ(report.find("nan"), std::string::npos);
  EXPECT_EQ(report.find("inf"), std::string::npos);
}

// Data snooping, one constraint of each type one after another, a refused constraint, and the
// final coordinate file.
TEST_F(AdjustmentRun, SnoopingFourConstraintsAndTheFinalFile) {
  copy(example, "NET");
  const std::string answers =
      "NET\n1\n1\n7\n5\n1\n0\ny\n"
      "1\n2\n1\n2\n858.955\n "          // fixed horizontal distance 1-2
      "1\n1\n1\n2\n8\n9\n "            // points 1, 2, 8, 9 on one plane
      "1\n3\n7\n1\n951.921\n "          // fixed spatial distance 7-1
      "1\n4\n2\n8\n "                    // points 2 and 8 on one horizontal plane
      "1\n4\n8\n2\nx"                    // the same again: refused, a key, the menu again
      "2\ny\n\n";
  ProgramRun run = run_program(dir.path(), answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("This constraint is already determined"), std::string::npos);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "NET.st1"}));
  std::string report = dir.read("NET.sl1");
  EXPECT_EQ(report.find("nan"), std::string::npos);
  EXPECT_EQ(report.find("inf"), std::string::npos);
  EXPECT_NE(report.find("adjusted   code   ti\n"), std::string::npos);
  const char* lists[] = {
      " the HORIZONTAL distance between the points (1, 2) is fixed to 858.955(m)\n",
      " the points: (1, 2, 8, 9) on the same planar surface\n",
      " the SPATIAL distance between the points (7, 1) is fixed to 951.921(m)\n",
      " the points: (2, 8) on the same Horizontal plane\n"};
  size_t at = 0;
  for (int k = 2; k <= 5; ++k) {
    const std::string number = std::to_string(k);
    const std::string heading = std::string(" ").append(number).append(". THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS");
    at = report.find(heading, at);
    ASSERT_NE(at, std::string::npos) << heading;
    // Every constraint in force is listed, oldest first, right under the heading.
    size_t line = at;
    for (int c = 0; c < k - 1; ++c) {
      size_t next = report.find(lists[c], line);
      EXPECT_NE(next, std::string::npos) << k << " " << lists[c];
      line = next;
    }
    for (const char* section : {".1 SOLUTION OF THE NORMAL EQUATIONS:", ".2 ADJUSTED DATA:", ".3 A-POSTERIORI ERRORS:",
                                ".4 ACCURACY ESTIMATION:"})
      EXPECT_NE(report.find(std::string(" ").append(number).append(section), at), std::string::npos) << k << section;
    EXPECT_NE(report.find("     - statistic for F-test            =", at), std::string::npos) << k;
  }
  EXPECT_EQ(report.find(" 6. THE SOLUTION"), std::string::npos);
  EXPECT_NE(run.output.find("(k=4, f=24)"), std::string::npos);
  // The instrument stations in order of their first direction, angle or zenith angle.
  std::string st1 = dir.read("NET.st1");
  std::vector<int> codes;
  std::istringstream in(st1);
  int code;
  double cx, cy, cz;
  while (in >> code >> cx >> cy >> cz) codes.push_back(code);
  EXPECT_EQ(codes, (std::vector<int>{1, 3, 5, 7, 9, 8}));
}

}  // namespace
