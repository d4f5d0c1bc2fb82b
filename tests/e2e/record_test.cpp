// geofit3 --record FILE: every answer of a run, one a line in the form a piped run reads, and
// `geofit3 < FILE` repeats the run with the same report and final file, byte for byte; from a
// piped run with every constraint type and from a run of the example project in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tmux.h"

namespace {

struct Record : ::testing::Test {
  TempDir dir{false};
  void SetUp() override {
    for (const char* ext : {".cor", ".obn"})
      std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/NET" + ext);
  }
  std::string lines(const std::vector<std::string>& answers) {
    std::string text;
    for (const std::string& answer : answers) text += answer + "\n";
    return text;
  }
  // Replays the record piped and expects the results of the recorded run again.
  void expect_replay_repeats_the_run() {
    const std::string report = dir.read("NET.sl1"), final_file = dir.read("NET.st1");
    ASSERT_FALSE(report.empty());
    std::filesystem::remove(dir.path() + "/NET.sl1");
    std::filesystem::remove(dir.path() + "/NET.st1");
    ProgramRun replay = run_program(dir.path(), dir.read("rec"));
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(dir.read("NET.sl1"), report);
    EXPECT_EQ(dir.read("NET.st1"), final_file);
  }
};

// A refused name with a key the box ignores, data snooping, one constraint of each type, a
// refused constraint, the final file; keys that follow a line directly, as a script types them.
TEST_F(Record, APipedRunWithEveryConstraintTypeIsRepeatedByItsRecord) {
  const std::string input =
      "TOOLONGNAME\nq NET\n1\n1\n7\n5\n1\n0\ny\n"
      "1\n2\n1\n2\n858.955\n \n1\n1\n1\n2\n8\n9\n 1\n3\n7\n1\n951.921\n 1\n4\n2\n8\n 1\n4\n8\n2\nx2\ny\n\n";
  ProgramRun run = run_program(dir.path(), input, {"--record", "rec"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("BAD PROJECTNAME"), std::string::npos);
  EXPECT_NE(run.output.find("This constraint is already determined"), std::string::npos);
  for (const char* heading : {" 2. THE SOLUTION", " 3. THE SOLUTION", " 4. THE SOLUTION", " 5. THE SOLUTION"})
    EXPECT_NE(dir.read("NET.sl1").find(heading), std::string::npos) << heading;
  // The empty line after the first pause is no answer; the Enter at the completion box is.
  EXPECT_EQ(dir.read("rec"), lines({"TOOLONGNAME", "q", " ", "NET", "1", "1", "7", "5", "1", "0", "y",
                                    "1", "2", "1", "2", "858.955", " ", "1", "1", "1", "2", "8", "9", " ",
                                    "1", "3", "7", "1", "951.921", " ", "1", "4", "2", "8", " ",
                                    "1", "4", "8", "2", "x", "2", "y", ""}));
  expect_replay_repeats_the_run();
}

// Typed in a terminal: the name on the command line, a value mended with Backspace, Enter and a
// cursor key at the pause (Enter alone does not end it), a cursor key at the completion box.
TEST_F(Record, ARunInATerminalIsRepeatedPipedByItsRecord) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  command_output(tmux.cmd("new-session -d -s run -x 80 -y 25 \"cd " + dir.path() + " && " GEOFIT3_BINARY
                          " --record rec NET; echo \\$? > status; sleep 30\""));
  ASSERT_TRUE(tmux.wait_for("SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME")) << tmux.screen();
  for (const char* answer : {"1", "1", "7", "5", "1", "0", "y", "1", "2", "1", "2"}) tmux.keys(std::string(answer) + " Enter");
  ASSERT_TRUE(tmux.wait_for("Distance")) << tmux.screen();
  tmux.keys("8 5 8 . 9 x x BSpace BSpace 5 5 Enter");
  ASSERT_TRUE(tmux.wait_for("Press any key to continue")) << tmux.screen();
  tmux.keys("Enter");
  tmux.keys("Up");
  for (const char* answer : {"2", "y"}) tmux.keys(std::string(answer) + " Enter");
  ASSERT_TRUE(tmux.wait_for("PROGRAM HAS BEEN COMPLETED")) << tmux.screen();
  tmux.keys("Right");
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(dir.read("status"), "0\n");
  using namespace std::string_literals;
  EXPECT_EQ(dir.read("rec"), lines({"NET", "1", "1", "7", "5", "1", "0", "y", "1", "2", "1", "2", "858.955", "",
                                    "\0H"s, "2", "y", "\0M"s}));
  expect_replay_repeats_the_run();
}

TEST_F(Record, ARecordThatCannotBeCreatedEndsTheRunBeforeItStarts) {
  ProgramRun run = run_program(dir.path(), "NET\n", {"--record", "no-such-dir/rec"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("geofit3: the record no-such-dir/rec cannot be created"), std::string::npos) << run.errors;
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
}

}  // namespace
