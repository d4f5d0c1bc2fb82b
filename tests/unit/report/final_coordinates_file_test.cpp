// The final coordinate file: the question, the instrument stations it lists, and a file that
// cannot be created.
#include <gtest/gtest.h>

#include "screen_check.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "report/report.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

const char* const question_row_12 = "  Do you want a file to be created, including the final";
const char* const question_row_13 = "  adjusted coordinates of the network' station points [y/n]:";

// Codes 10 to 50. Station 30 observes first (a direction), then 40 (a zenith angle and a
// direction set of its own); 30 observes again; 10 is only a target, 20 has only a distance from
// it and 50 only a height difference.
const char* const five_cor = "10 0 0 100\n20 100 0 101\n30 100 100 102\n40 0 100 103\n50 50 50 104\n";
const char* const five_obn =
    "30 10 1 0.0 10 1 0 0\n"
    "20 30 0 100.0 1 3 0 0\n"
    "40 10 0 100.0 10 5 1.5 1.5\n"
    "30 20 1 50.0 10 1 0 0\n"
    "50 10 0 -4.0 1 6 0 0\n"
    "40 20 2 50.0 10 1 0 0\n"
    "30 20 40 50.0 10 2 0 0\n"
    "40 30 2 100.0 10 1 0 0\n";
const char* const expected_file = "30 1003.123 2003.988 3003.432\n40 1004.123 2004.988 3004.432\n";

struct FinalFileTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    reset_globals();
    dir.write("NET.cor", five_cor);
    dir.write("NET.obn", five_obn);
    projectname = "NET";
    ASSERT_TRUE(open_project_files());
    check_project();
    search_files();
    allocate_arrays();
    load_stations();
    find_instrument_stations();
    // Adjusted coordinates that tell the stations apart: index i gets 1000 + i, 2000 + i, 3000 + i
    // and a fraction whose rounding to three decimals is plain.
    for (int16 p = 1; p <= n1; ++p) {
      xf[p] = 1000 + p + 0.1234L;
      yf[p] = 2000 + p + 0.9876L;
      zf[p] = 3000 + p + 0.4321L;
    }
  }
  void TearDown() override { clean_up(true); }
};

TEST_F(FinalFileTest, QuestionBoxAndAnswerField) {
  con::open_script("");
  EXPECT_THROW(create_file_st1(), con::RunEnd);
  expect_span(8, 11, std::string(65, ' '), con::yellow, con::red);
  expect_span(8, 12, "  Do you want a file to be created, including the final          ", con::yellow, con::red);
  expect_span(8, 13, "  adjusted coordinates of the network' station points [y/n]:", con::yellow, con::red);
  expect_span(68, 13, "   ", con::white, con::black);
  expect_span(71, 13, "  ", con::yellow, con::red);
  expect_span(8, 14, std::string(65, ' '), con::yellow, con::red);
  EXPECT_EQ(con::cursor_col(), 69);
  EXPECT_EQ(con::cursor_row(), 13);
}

TEST_F(FinalFileTest, YesListsEachInstrumentStationOnceInOrderOfFirstAppearance) {
  for (const char* answer : {"y", "Y", "yes"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove("NET.st1");
    con::open_script(std::string(answer) + "\n");
    create_file_st1();
    keep_results();
    EXPECT_EQ(dir.read("NET.st1"), expected_file);
    expect_span(27, 12, "    .....WORKING......     ", con::yellow, con::red);
    EXPECT_EQ(frames().size(), 1u);  // one answer read, no message
  }
}

// The earlier file stays as it was until the run keeps its results.
TEST_F(FinalFileTest, YesReplacesAnEarlierFileWhenTheRunKeepsItsResults) {
  const std::string earlier = "99 1.000 2.000 3.000\n99 1.000 2.000 3.000\n99 1.000 2.000 3.000\n";
  dir.write("NET.st1", earlier);
  con::open_script("y\n");
  create_file_st1();
  EXPECT_EQ(dir.read("NET.st1"), earlier);
  keep_results();
  EXPECT_EQ(dir.read("NET.st1"), expected_file);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.st1"}));
}

TEST_F(FinalFileTest, NoCreatesNothingAndLeavesAnEarlierFileAlone) {
  for (const char* answer : {"n", "N", "no"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove("NET.st1");
    con::open_script(std::string(answer) + "\n");
    create_file_st1();
    EXPECT_FALSE(dir.exists("NET.st1"));
    dir.write("NET.st1", "earlier run\n");
    con::open_script(std::string(answer) + "\n");
    create_file_st1();
    EXPECT_EQ(dir.read("NET.st1"), "earlier run\n");
  }
}

TEST_F(FinalFileTest, AnAnswerThatIsNeitherYesNorNoIsAskedForAgain) {
  con::open_script("x\nmaybe\n7\nY\n");
  create_file_st1();
  keep_results();
  EXPECT_EQ(dir.read("NET.st1"), expected_file);
  const std::vector<std::string> f = frames();
  ASSERT_EQ(f.size(), 4u);
  for (const std::string& frame : f) {
    EXPECT_EQ(frame_row(frame, 12), std::string(" ") + std::string(6, ' ') + question_row_12);
    // The field is blank again: no echo of the refused answer is left.
    EXPECT_EQ(frame_row(frame, 13), std::string(7, ' ') + question_row_13);
  }
}

TEST_F(FinalFileTest, AFileThatCannotBeCreatedIsReportedAndTheOperationReturns) {
  struct Case {
    std::string name;
    bool directory;
  } cases[] = {{"NET.st1", true}, {"no_such_folder/NET.st1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fname4 = c.name;
    if (c.directory) std::filesystem::create_directory(c.name);
    con::open_script("y\n ");
    create_file_st1();  // returns after the key
    const std::vector<std::string> f = frames();
    ASSERT_EQ(f.size(), 2u);  // the answer, then the key of the message box
    EXPECT_NE(f[1].find("     The file <" + c.name + "> cannot be created"), std::string::npos) << f[1];
    EXPECT_NE(f[1].find("Press any key to return to the main menu"), std::string::npos);
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(c.name));
      std::filesystem::remove(c.name);
    }
  }
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
}

}  // namespace
