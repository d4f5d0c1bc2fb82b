// geofit3 --record FILE: every answer of a run, one a line in the form a piped run reads, and
// `geofit3 < FILE` repeats the run with the same report and final file, byte for byte; from a
// piped run with every constraint type and from a run of the example project in a real terminal.
// The record is never a file of the run, and a record that cannot be written is told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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
  command_output(tmux.cmd("new-session -d -s run -x 80 -y 25 \"cd " + dir.path() + " && " + built("geofit3") +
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

// The record can never be a file of the run: one of the fixed names, a file of the project named
// on the command line or typed in the dialog, the same file by another name (a hard or symbolic
// link, another spelling of the path), standard input. Each is a usage error before the run
// changes anything; the record file is left as it was (and not made when it was not there).
TEST_F(Record, ARecordThatIsAFileOfTheRunIsRefusedAndChangesNothing) {
  dir.write("NET.sl1", "an earlier report\n");
  std::filesystem::create_hard_link(dir.path() + "/NET.obn", dir.path() + "/hard");
  std::filesystem::create_symlink("NET.cor", dir.path() + "/soft");
  std::filesystem::create_symlink("tempora2", dir.path() + "/dangling");
  std::map<std::string, std::string> before;
  for (const std::string& name : dir.files()) before[name] = dir.read(name);
  const std::string answers = "1\n1\n7\n5\n1\n0\nn\n2\nn\n\n";
  const std::string other_spelling = "../" + std::filesystem::path(dir.path()).filename().string() + "/tempora4";
  const std::vector<std::string> records = {"tempora1", "tempora3", "tempora5", "c_____22", "contest",
                                            "geofit3.lock", "NET.cor", "NET.obn", "NET.sl1", "./NET.st1",
                                            "NET.sl1.new", "NET.st1.new", "hard", "soft", other_spelling};
  for (const std::string& path : records) {
    SCOPED_TRACE(path);
    ProgramRun run = run_program(dir.path(), answers, {"--record", path, "NET"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("a file of the run"), std::string::npos) << run.errors;
    std::map<std::string, std::string> after;
    for (const std::string& name : dir.files()) after[name] = dir.read(name);
    EXPECT_EQ(after, before);
  }
  // A dangling link to a scratch name is no record either: it cannot be made through the link.
  ProgramRun dangling = run_program(dir.path(), answers, {"--record", "dangling", "NET"});
  EXPECT_EQ(dangling.status, 1);
  EXPECT_FALSE(dir.exists("tempora2"));

  // Standard input itself: the answers are not emptied before they are read.
  dir.write("ans", "NET\n" + answers);
  CommandRun piped = run_command(dir.path(), {"/bin/sh", "-c", built("geofit3") + " --record ans < ans"});
  EXPECT_EQ(piped.status, 2);
  EXPECT_NE(piped.err.find("standard input"), std::string::npos) << piped.err;
  EXPECT_EQ(dir.read("ans"), "NET\n" + answers);
}

// The project typed in the dialog is known only there: a record that is one of its files is
// refused in a box as soon as the name is taken, before any file of the project is opened.
TEST_F(Record, ARecordThatIsAFileOfTheProjectTypedLaterIsRefusedAtTheName) {
  const std::string cor = dir.read("NET.cor");
  ProgramRun run = run_program(dir.path(), "NET\n\n", {"--record", "NET.cor"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("The record of the answers would replace <NET.cor>"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("NET.cor"), cor);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
  // A new file that would become the report is made, found to clash, and removed again.
  run = run_program(dir.path(), "NET\n\n", {"--record", "NET.sl1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
}

// A record that does not take the answers ends the run with status 1 and says so: at once on a
// full device; and, when its reader goes away after the report is complete, with the report kept
// as at any end after it is complete.
TEST_F(Record, ARecordThatCannotBeWrittenEndsTheRunAndIsTold) {
  ProgramRun full = run_program(dir.path(), "NET\n1\n1\n7\n5\n1\n0\nn\n2\nn\n\n", {"--record", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("geofit3: the record /dev/full cannot be written: No space left on device"),
            std::string::npos) << full.errors;
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));

  ASSERT_EQ(mkfifo((dir.path() + "/rec").c_str(), 0644), 0);
  RunningProgram program = start_program(dir.path(), -1, {"--record", "rec", "NET"});
  const int reader = ::open((dir.path() + "/rec").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const std::string up_to_menu = "NET\n1\n1\n7\n5\n1\n0\nn\n2\n";
  program.type("1\n1\n7\n5\n1\n0\nn\n2\n");
  std::string got;
  char buffer[64];
  for (ssize_t n; got.size() < up_to_menu.size() && (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  EXPECT_EQ(got, up_to_menu);
  ::close(reader);
  program.type("y\n\n");
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "rec"}));
}

}  // namespace
