// Piped runs of whole adjustments: the report of the demonstration network with either datum, a
// datum that leaves the network singular, and a network without redundancy.
#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_NE(run.output.find("The normal equations are singular"), std::string::npos);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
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

}  // namespace
