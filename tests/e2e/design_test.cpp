// geofit3-design on the planned example network: the page and the JSON of a plan, the chosen plan
// written as a project that is analysed again, the usage errors (targets that are not positive,
// the datum, outputs that are inputs) and the refused inputs, each leaving the directory as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_command.h"
#include "temp_dir.h"

namespace {

struct DesignRun : ::testing::Test {
  TempDir dir{false};
  void SetUp() override {
    for (const char* ext : {".cor", ".obn", ".cand"})
      dir.write(std::string("PLAN") + ext, read_fixture(std::string(GEOFIT3_EXAMPLES) + "/PLANNET" + ext));
  }
  CommandRun design(std::vector<std::string> args) {
    args.insert(args.begin(), built("geofit3-design"));
    return run_command(dir.path(), args);
  }
};

// The example's station 6 is reached from station 2 alone: its three observations have no
// redundancy and it has the largest ellipse; the candidates from station 3 control it.
TEST_F(DesignRun, ThePlanItsFailuresAndTheRecommendationAsPageJsonAndProject) {
  const CommandRun run = design({"PLAN", "--free", "--candidates", "PLAN.cand", "--min-redundancy", "0.2",
                                 "--target-ellipse", "5", "--json", "-o", "NEW"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "geofit3-design: wrote PLAN-design.html, PLAN-design.json, NEW.cor, NEW.obn\n");
  const std::string page = dir.read("PLAN-design.html");
  EXPECT_NE(page.find("pre-analysis: a-priori precision, no measurements"), std::string::npos);
  EXPECT_NE(page.find("Recommended observations"), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(dir.read("PLAN-design.json"));
  EXPECT_TRUE(j["pre_analysis"].get<bool>());
  const nlohmann::json& plan = j["solutions"][0];
  EXPECT_EQ(plan["statistics"]["variance_factor"], 1.0);
  EXPECT_TRUE(plan["statistics"]["variance_test"].is_null());
  // The uncontrolled observations 12, 15 and 17 fail the redundancy target first.
  std::set<int> failing;
  for (const auto& f : j["targets"]["failing"])
    if (f["target"] == "redundancy") failing.insert(f["observation"].get<int>());
  EXPECT_EQ(failing, (std::set<int>{12, 15, 17}));
  EXPECT_EQ(j["targets"]["failing"][0]["target"], "redundancy");
  ASSERT_FALSE(j["recommendation"].empty());
  EXPECT_EQ(j["recommendation"][0]["to"], 6);
  EXPECT_TRUE(j["recommendation_met"].get<bool>());
  EXPECT_LE(j["recommendation"].back()["worst_ellipse_mm"].get<double>(), 5.0);
  EXPECT_GE(j["recommendation"].back()["min_redundancy"].get<double>(), 0.2);
  EXPECT_EQ(dir.read("NEW.cor"), dir.read("PLAN.cor"));

  // The chosen plan, analysed again, meets the targets.
  const CommandRun again = design({"NEW", "--free", "--min-redundancy", "0.2", "--target-ellipse", "5", "--json"});
  ASSERT_EQ(again.status, 0) << again.err;
  const nlohmann::json k = nlohmann::json::parse(dir.read("NEW-design.json"));
  EXPECT_TRUE(k["targets"]["met"].get<bool>()) << k["targets"].dump();
  EXPECT_EQ(k["solutions"][0]["observations"].size(), plan["observations"].size() + j["recommendation"].size());
}

// No candidate brings station 6's ellipse to 1 mm: the page and the JSON say so.
TEST_F(DesignRun, TargetsThatTheCandidatesCannotMeetAreSaidToBeSo) {
  ASSERT_EQ(design({"PLAN", "--free", "--candidates", "PLAN.cand", "--target-ellipse", "1", "--json"}).status, 0);
  EXPECT_NE(dir.read("PLAN-design.html").find("The candidates cannot meet every target"), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(dir.read("PLAN-design.json"));
  EXPECT_FALSE(j["recommendation_met"].get<bool>());
  EXPECT_FALSE(j["targets"]["met"].get<bool>());
  EXPECT_GT(j["recommendation"].back()["worst_ellipse_mm"].get<double>(), 1.0);
}

TEST_F(DesignRun, UsageErrorsWriteNothing) {
  const std::set<std::string> before = dir.files();
  const std::vector<std::vector<std::string>> cases = {
      {"PLAN"},
      {"PLAN", "--free", "--fix", "1:7"},
      {"PLAN", "--fix", "1:8"},
      {"PLAN", "--fix", "1"},
      {"PLAN", "--fix", "1:7", "--fix", "1:3"},
      {"PLAN", "--free", "--target-ellipse", "0"},
      {"PLAN", "--free", "--target-ellipse", "-2"},
      {"PLAN", "--free", "--target-relative", "0mm"},
      {"PLAN", "--free", "--min-redundancy", "0"},
      {"PLAN", "--free", "--min-redundancy", "1.5"},
      {"PLAN", "--free", "--max-mdb", "3=0"},
      {"PLAN", "--free", "--max-mdb", "7=1"},
      {"PLAN", "--free", "--max-mdb", "3"},
      {"PLAN", "--free", "--candidates", "PLAN.cand"},
      {"PLAN", "--free", "--drop-redundant"},
      {"PLAN", "--free", "--seed", "3"},
      {"PLAN", "--free", "--simulate", "0"},
      {"PLAN", "--free", "-o", "PLAN"},
      {"PLAN", "--free", "--min-redundancy", "0.2", "--candidates", "PLAN-design.html"},
      {"PLAN", "--free", "--unknown"},
      {"PLAN", "OTHER", "--free"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    const CommandRun run = design(args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err.rfind("geofit3-design: ", 0), 0u) << shown << run.err;
    EXPECT_EQ(dir.files(), before) << shown;
  }
}

TEST_F(DesignRun, RefusedInputsNameFileAndLineAndWriteNothing) {
  dir.write("BAD.cor", dir.read("PLAN.cor"));
  std::string obn = dir.read("PLAN.obn");
  obn.replace(obn.find("1 5 0 0 0.3 3"), 13, "1 5 0 x 0.3 3");
  dir.write("BAD.obn", obn);
  dir.write("BAD.cand", "3 6 3 0 3 1 1.6 1.6\n3 9 0 0 0.3 3 0 0\n");
  // Without distances the free plan has no scale: a candidate distance would give it one.
  std::string angles;
  for (size_t at = 0, end; (end = obn.find('\n', at)) != std::string::npos; at = end + 1)
    if (obn.substr(at, end - at).find(" 0.3 3 ") == std::string::npos) angles += obn.substr(at, end - at + 1);
  dir.write("ANGLES.cor", dir.read("PLAN.cor"));
  dir.write("ANGLES.obn", angles);
  const std::set<std::string> before = dir.files();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"BAD", "--free"}, "geofit3-design: BAD.obn line 6: "},
      {{"PLAN", "--free", "--candidates", "BAD.cand", "--target-ellipse", "5"}, "geofit3-design: BAD.cand line 2: station 9"},
      {{"PLAN", "--fix", "9:7"}, "geofit3-design: --fix 9: station 9 is not in PLAN.cor"},
      {{"PLAN", "--fix", "1:3"}, "geofit3-design: the plan cannot be adjusted with this datum: "},
      {{"NONE", "--free"}, "geofit3-design: NONE.cor"},
      {{"ANGLES", "--free", "--candidates", "PLAN.cand", "--target-ellipse", "5"},
       "geofit3-design: PLAN.cand line 2: a horizontal distance would change the datum defect of the free network"},
  };
  for (const Case& c : cases) {
    const CommandRun run = design(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(dir.files(), before) << c.message;
  }
}

// Any value stands in a plan, 0 and negative ones too; a plan with values gives the same page.
TEST_F(DesignRun, TheValuesOfThePlanAreNotUsed) {
  ASSERT_EQ(design({"PLAN", "--free", "--json"}).status, 0);
  const std::string zero = dir.read("PLAN-design.json");
  std::string obn = dir.read("PLAN.obn");
  // Every direction planned as 0 is now 123.4567.
  for (size_t at = obn.find(" 0 3 1 "); at != std::string::npos; at = obn.find(" 0 3 1 ", at + 1))
    obn.replace(at, 7, " 123.4567 3 1 ");
  dir.write("PLAN.obn", obn);
  ASSERT_EQ(design({"PLAN", "--free", "--json"}).status, 0);
  EXPECT_EQ(dir.read("PLAN-design.json"), zero);
}

}  // namespace
