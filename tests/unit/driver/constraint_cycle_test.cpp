// The constraint cycle of the run: the report heading of a new solution with its constraint list,
// the continuation menu and the pause after the sections of a cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "build_tree.h"
#include "in_process.h"
#include "state/created_files.h"
#include "screen_check.h"
#include "fixture.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

struct CycleTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    for (const char* ext : {".cor", ".obn"})
      dir.write(std::string("NET") + ext, read_fixture(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext));
    solve_project("NET", "1\n1\n7\n5\n1\n0\n");
    write_first_report();
  }
  void TearDown() override { clean_up(true); }
};

TEST_F(CycleTest, EachSolutionListsEveryConstraintInForceOldestFirst) {
  con::open_script("2\n1\n2\n858.9554\n");
  ASSERT_TRUE(constraint_cycle());
  wri_cor();
  adjusted_observations();
  accuracy_section();
  con::open_script("4\n2\n8\n");
  ASSERT_TRUE(constraint_cycle());
  std::fflush(fptr6);
  const std::string report = dir.read(draft_name("NET.sl1"));
  const std::string rule = std::string(69, '_') + "\n\n";
  const std::string table =
      "  Station          Approximate  Coordinates               Corrections\n"
      "                     Adjusted Coordinates\n"
      "                  X           Y            Z          dX      dY      dZ\n"
      "                 (m)         (m)          (m)        (cm)    (cm)    (cm)\n\n";
  const std::string second = "\n\n\n\n\n\n" + rule +
                             " 2. THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS     \n" + rule +
                             " the HORIZONTAL distance between the points (1, 2) is fixed to 858.955(m)\n"
                             "\n\n\n\n 2.1 SOLUTION OF THE NORMAL EQUATIONS:\n\n" + table;
  const std::string third = "\n\n\n\n\n\n" + rule +
                            " 3. THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS     \n" + rule +
                            " the HORIZONTAL distance between the points (1, 2) is fixed to 858.955(m)\n"
                            " the points: (2, 8) on the same Horizontal plane\n"
                            "\n\n\n\n 3.1 SOLUTION OF THE NORMAL EQUATIONS:\n\n" + table;
  const size_t at2 = report.find(second);
  ASSERT_NE(at2, std::string::npos);
  EXPECT_NE(report.find(" 2.3 A-POSTERIORI ERRORS:\n", at2), std::string::npos);
  EXPECT_NE(report.find("     - statistic for F-test            =", at2), std::string::npos);
  EXPECT_NE(report.find(" 2.4 ACCURACY ESTIMATION:\n", at2), std::string::npos);
  // The report ends with the heading of solution 3: its coordinate rows come next.
  ASSERT_GE(report.size(), third.size());
  EXPECT_EQ(report.substr(report.size() - third.size()), third);
  EXPECT_EQ(nc, 2);
  EXPECT_EQ(dir.read("contest"), "2\n1 2 858.955\n4\n2 8\n");
}

TEST_F(CycleTest, TheStatisticIsShownInTheEntryWindow) {
  con::open_script("3\n7\n1\n951.921\n");
  ASSERT_TRUE(constraint_cycle());
  wri_cor();
  adjusted_observations();
  // "%.2Lf (k=%d, f=%d)" right of the caption "  Testing value:" left at (10,18) by the window.
  expect_span(10, 18, "  Testing value:", con::light_grey, con::red);
  // k = 1 constraint against the first adjustment's 24 degrees of freedom; the value itself is
  // checked against a bordered normal system in the constraint tests.
  const std::string shown = con::row_text(18).substr(26);
  double value = -1;
  int k = 0, f = 0;
  ASSERT_EQ(std::sscanf(shown.c_str(), "%lf (k=%d, f=%d)", &value, &k, &f), 3) << shown;
  EXPECT_EQ(k, 1);
  EXPECT_EQ(f, 24);
  EXPECT_GE(value, 0);
  EXPECT_EQ(shown.find('.'), shown.find(' ') - 3) << "two decimals: " << shown;
  EXPECT_EQ(con::cell(27, 18).fg, con::yellow);
  EXPECT_EQ(con::cell(27, 18).bg, con::red);
}

// Equal heights chained over the stations 1 to 5: after (1, 2), (1, 3), (1, 4) and (1, 5) the
// height difference of 2 and 5 is the difference of two constraints in force, so (2, 5) must be
// refused and adds no degree of freedom (so must (3, 4)); on HILLNET, whose station 1 is fixed,
// every height of the chain is then fixed, and a constraint on other stations is taken again
// after the refusal. The generated network of five stations is free: the chain leaves only the
// common height, which the datum holds.
TEST(ConstraintChain, AnImpliedConstraintIsRefusedAndAddsNoDegreeOfFreedom) {
  const struct {
    const char* name;
    const char* datum;
    bool generated;  // five stations of the network generator, else HILLNET
    int16 f0;        // degrees of freedom of the first solution
    std::vector<const char*> pairs;
    std::vector<bool> taken;
  } cases[] = {
      {"HILLNET, fixed coordinates", "1\n1\n7\n5\n1\n0\n", false, 24,
       {"1\n2\n", "1\n3\n", "1\n4\n", "1\n5\n", "2\n5\n", "6\n7\n"}, {true, true, true, true, false, true}},
      {"generated, free network", "2\n", true, 84,
       {"1\n2\n", "1\n3\n", "1\n4\n", "1\n5\n", "2\n5\n", "3\n4\n"}, {true, true, true, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.generated)
      ASSERT_EQ(std::system((std::string(built("bench/gen_net")) + " 5 1 NET").c_str()), 0);
    else
      for (const char* ext : {".cor", ".obn"})
        dir.write(std::string("NET") + ext, read_fixture(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext));
    solve_project("NET", c.datum);
    write_first_report();
    ASSERT_EQ(ndf, c.f0);
    int16 taken = 0;
    for (size_t t = 0; t < c.pairs.size(); ++t) {
      SCOPED_TRACE(c.pairs[t]);
      con::open_script(std::string("4\n") + c.pairs[t] + "x");  // x closes a refusal's message
      ASSERT_EQ(constraint_cycle(), c.taken[t]);
      if (c.taken[t]) {
        ++taken;
        wri_cor();
        adjusted_observations();
        accuracy_section();
      } else {
        EXPECT_NE(con::script_frames().find("This constraint is already determined"), std::string::npos);
      }
      EXPECT_EQ(nc, taken);
      EXPECT_EQ(ndf, c.f0 + taken);
    }
    std::fflush(fptr6);
    const std::string report = dir.read(draft_name("NET.sl1"));
    const size_t last = report.rfind("     - degrees of freedom              =");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(std::stoi(report.substr(last + 40)), c.f0 + taken);
    clean_up(true);
  }
}

TEST(CyclePause, EnterNeedsOneMoreKeyAnyOtherKeyEndsThePause) {
  struct Case {
    std::string keys;
    std::string after;  // what is left for the next read
  } cases[] = {{" next\n", "next"}, {"x next\n", "next"}, {"\rx next\n", "next"}, {"\r\rnext\n", "next"}};
  for (const auto& c : cases) {
    con::open_script(c.keys);
    pause_after_cycle();
    expect_span(27, 22, " Press any key to continue ", con::yellow, con::blue);
    EXPECT_EQ(con::read_word(), c.after) << testing::PrintToString(c.keys);
  }
}

TEST(ContinuationMenu, AnyAnswerButOneEndsTheCycles) {
  struct Case {
    std::string answer;
    int16 value;
  } cases[] = {{"1\n", 1}, {"2\n", 2}, {"0\n", 0}, {"7\n", 7}, {"abc\n1\n", 1}};
  for (const auto& c : cases) {
    con::open_script(c.answer);
    snoop = 1;
    EXPECT_EQ(continuation_menu(), c.value) << c.answer;
    EXPECT_EQ(snoop, 0);
  }
  con::open_script("2\n");
  EXPECT_FALSE(next_constraint());
}

}  // namespace
