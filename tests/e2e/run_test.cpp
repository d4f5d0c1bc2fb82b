// Runs of the built program with piped input in a fresh directory: the name dialog, the ends of a
// run and the files each end leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "run_program.h"

namespace {

// The dialogs after the name for the demonstration network: fixed coordinates (station 1 in X, Y
// and Z, station 5 in X), no data snooping, no constraint, no final file, a key at the end.
const std::string fixed_datum_answers = "1\n1\n7\n5\n1\n0\nn\n2\nn\n\n";

struct RunTest : ::testing::Test {
  TempDir dir{false};
  void copy_example(const std::string& name) {
    for (const char* ext : {".cor", ".obn"})
      std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/" + name + ext);
  }
  std::set<std::string> files(std::initializer_list<std::string> names) { return names; }
  // Every file of the directory with its contents.
  std::map<std::string, std::string> contents() {
    std::map<std::string, std::string> out;
    for (const std::string& name : dir.files()) out[name] = dir.read(name);
    return out;
  }
};

TEST_F(RunTest, ANineCharacterNameIsRefusedAndANewOneTypedAfterSpace) {
  copy_example("NET");
  ProgramRun run = run_program(dir.path(), "ABCDEFGHI\n NET\n" + fixed_datum_answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("BAD PROJECTNAME"), std::string::npos);
  EXPECT_NE(run.output.find("PROGRAM HAS BEEN COMPLETED"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1"}));
}

TEST_F(RunTest, AnEightCharacterNameKeepsItsCase) {
  copy_example("AbCdEfGh");
  ProgramRun run = run_program(dir.path(), "AbCdEfGh\n" + fixed_datum_answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("BAD PROJECTNAME"), std::string::npos);
  EXPECT_NE(run.output.find("PROJECT NAME: AbCdEfGh"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"AbCdEfGh.cor", "AbCdEfGh.obn", "AbCdEfGh.sl1"}));
}

TEST_F(RunTest, EscapeAtTheBadNameBoxEndsWithoutAnyFile) {
  copy_example("NET");
  for (const std::string name : {"TOOLONGNAME", "../NET", "a\\b"}) {
    ProgramRun run = run_program(dir.path(), name + "\n\x1b");
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_NE(run.output.find("BAD PROJECTNAME"), std::string::npos) << name;
    EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn"})) << name;
  }
}

TEST_F(RunTest, AMissingInputFileIsNamedAndNothingIsCreated) {
  ProgramRun no_cor = run_program(dir.path(), "NET\n\n");
  EXPECT_EQ(no_cor.status, 1);
  EXPECT_NE(no_cor.output.find("The file <NET.cor> is not available"), std::string::npos);
  EXPECT_TRUE(dir.files().empty());

  dir.write("NET.cor", "1 0 0 0\n");
  ProgramRun no_obn = run_program(dir.path(), "NET\n\n");
  EXPECT_EQ(no_obn.status, 1);
  EXPECT_NE(no_obn.output.find("The file <NET.obn> is not available"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"NET.cor"}));
}

TEST_F(RunTest, AnUnknownStationIsRefusedWithFileAndLine) {
  dir.write("NET.cor", "1 0 0 100\n2 100 0 100\n");
  dir.write("NET.obn", "1 2 0 100.0 1 3 0 0\n1 12 0 100.0 1 3 0 0\n");
  ProgramRun run = run_program(dir.path(), "NET\n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("NET.obn line 2: station 12 is not in NET.cor"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Press any key to return to the main menu"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn"}));
}

TEST_F(RunTest, ALeftoverConstraintListIsRemoved) {
  copy_example("NET");
  dir.write("contest", "2\n1 2 100.000\n");
  ProgramRun run = run_program(dir.path(), "NET\n" + fixed_datum_answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1"}));
}

TEST_F(RunTest, EndOfInputEndsTheRunAndRemovesItsUnfinishedFiles) {
  copy_example("NET");
  ProgramRun run = run_program(dir.path(), "NET\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn"}));
  // The last frame is the screen before the closing sequence: the reference-frame dialog.
  EXPECT_NE(last_frame(run.output).find("SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME"),
            std::string::npos);
}

// While the run waits in a dialog its files exist, the report as its draft; "c_____22" holds the
// report name and nine blanks. End of input then removes them all, the unfinished report too.
TEST_F(RunTest, TheFilesOfARunExistWhileItWaitsAndGoAtItsEnd) {
  copy_example("NET");
  RunningProgram program = start_program(dir.path());
  program.type("NET\n");
  ASSERT_TRUE(wait_for_file(dir.path() + "/tempora5"));
  usleep(100000);
  EXPECT_EQ(dir.read("c_____22"), "NET.sl1         ");
  for (const char* name : {"NET.sl1.new", "tempora1", "tempora2", "tempora3", "tempora4"})
    EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn"}));
}

TEST_F(RunTest, AnInterruptRemovesTheFilesOfTheRunAndExits130) {
  copy_example("NET");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    RunningProgram program = start_program(dir.path());
    program.type("NET\n");
    ASSERT_TRUE(wait_for_file(dir.path() + "/tempora5"));
    usleep(100000);
    kill(program.pid, sig);
    EXPECT_EQ(program.wait(), 130) << sig;
    EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn"})) << sig;
  }
}

// The scratch files have fixed names: while one run waits in a dialog, a second run in the same
// directory is refused at once with a box and a line on standard error, and changes nothing; the
// first run then ends with the report that it gives alone.
TEST_F(RunTest, ASecondRunInTheSameDirectoryIsRefusedAndChangesNothing) {
  copy_example("NET");
  copy_example("OTHER");
  RunningProgram first = start_program(dir.path());
  first.type("NET\n");
  ASSERT_TRUE(wait_for_file(dir.path() + "/tempora5"));
  usleep(100000);
  const std::map<std::string, std::string> before = contents();
  ProgramRun second = run_program(dir.path(), " OTHER\n" + fixed_datum_answers);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.output.find("     Another run is using this directory"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("Press any key to return to the main menu"), std::string::npos);
  EXPECT_EQ(second.errors, "geofit3: another run is using this directory\n");
  EXPECT_TRUE(contents() == before) << "the second run changed a file of the first";

  first.type(fixed_datum_answers);
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1", "OTHER.cor", "OTHER.obn"}));
  TempDir alone(false);
  for (const char* ext : {".cor", ".obn"})
    std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, alone.path() + "/NET" + ext);
  ASSERT_EQ(run_program(alone.path(), "NET\n" + fixed_datum_answers).status, 0);
  EXPECT_EQ(dir.read("NET.sl1"), alone.read("NET.sl1"));
}

// The kernel releases the lock of a run that dies: a lock file left behind stops no later run,
// which removes it at its end.
TEST_F(RunTest, ALockFileLeftBehindByADeadRunStopsNobody) {
  copy_example("NET");
  dir.write("geofit3.lock", "");
  ProgramRun run = run_program(dir.path(), "NET\n" + fixed_datum_answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Another run"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1"}));
}

// A "tempora5" that was there before the run, beside a project without directions, is not the
// run's: neither the end of the run nor an interrupt in the middle of a computation removes it.
TEST_F(RunTest, AFileTheRunDidNotCreateOutlivesTheRun) {
  std::ifstream obn(std::string(GEOFIT3_EXAMPLES) + "/HILLNET.obn");
  std::string line, without_directions;
  while (std::getline(obn, line))
    if (line.find(" 1 0.000 0.000") == std::string::npos) without_directions += line + "\n";
  dir.write("NET.obn", without_directions);
  std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET.cor", dir.path() + "/NET.cor");
  const std::string earlier = "a file of an earlier run\n";
  dir.write("tempora5", earlier);

  EXPECT_EQ(run_program(dir.path(), "NET\n" + fixed_datum_answers).status, 0);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1", "tempora5"}));
  EXPECT_EQ(dir.read("tempora5"), earlier);
  std::filesystem::remove(dir.path() + "/NET.sl1");

  // A run stalled on a full pipe of frames is outside any wait for input, so the interrupt
  // handler itself does the cleanup.
  StalledProgram stalled = start_stalled_program(dir.path(), "NET\n" + fixed_datum_answers);
  ASSERT_TRUE(stalled.stalled);
  EXPECT_TRUE(dir.exists("tempora1"));
  kill(stalled.program.pid, SIGINT);
  EXPECT_EQ(stalled.program.wait(), 130);
  ::close(stalled.frames);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "tempora5"}));
  EXPECT_EQ(dir.read("tempora5"), earlier);
}

// The report and the final file of an earlier, complete run stay as they were whenever a later
// run does not finish: an interrupt in a dialog or in the middle of a computation, end of input
// in a dialog, a failure. A run that finishes replaces both.
TEST_F(RunTest, ARunThatDoesNotFinishLeavesTheEarlierResults) {
  copy_example("NET");
  ASSERT_EQ(run_program(dir.path(), "NET\n2\nn\n2\ny\n\n").status, 0);  // free network
  const std::string report = dir.read("NET.sl1"), final_file = dir.read("NET.st1");
  const std::set<std::string> results = files({"NET.cor", "NET.obn", "NET.sl1", "NET.st1"});
  ASSERT_EQ(dir.files(), results);
  auto expect_earlier_results = [&](const std::string& end) {
    EXPECT_EQ(dir.files(), results) << end;
    EXPECT_TRUE(dir.read("NET.sl1") == report) << end << ": the report changed";
    EXPECT_TRUE(dir.read("NET.st1") == final_file) << end << ": the final file changed";
  };

  RunningProgram waiting = start_program(dir.path());
  waiting.type("NET\n");
  ASSERT_TRUE(wait_for_file(dir.path() + "/tempora5"));
  usleep(100000);
  kill(waiting.pid, SIGINT);
  EXPECT_EQ(waiting.wait(), 130);
  expect_earlier_results("interrupt at the reference-frame dialog");

  StalledProgram computing = start_stalled_program(dir.path(), "NET\n" + fixed_datum_answers);
  ASSERT_TRUE(computing.stalled);
  kill(computing.program.pid, SIGINT);
  EXPECT_EQ(computing.program.wait(), 130);
  ::close(computing.frames);
  expect_earlier_results("interrupt outside a wait");

  EXPECT_EQ(run_program(dir.path(), "NET\n").status, 1);
  expect_earlier_results("end of input at the reference-frame dialog");
  EXPECT_EQ(run_program(dir.path(), "NET\n1\n1\n4\n0\n\n").status, 1);  // singular
  expect_earlier_results("failure");

  EXPECT_EQ(run_program(dir.path(), "NET\n1\n1\n7\n5\n1\n0\nn\n2\ny\n\n").status, 0);  // fixed datum
  EXPECT_EQ(dir.files(), results);
  EXPECT_FALSE(dir.read("NET.sl1") == report);
  EXPECT_NE(dir.read("NET.sl1").find("Fixed points:   1xyz  5x"), std::string::npos);
  EXPECT_NE(dir.read("NET.st1"), final_file);
}

// End of input is no answer: wherever it comes the run ends with status 1 and one line on standard
// error that names the question that was waiting. Once every section of the report is written
// (the final-file question, the completion box) the results are kept as a finished run leaves
// them; before, nothing of the run is left.
TEST_F(RunTest, EndOfInputNamesTheWaitingQuestionAndKeepsACompleteReport) {
  copy_example("NET");
  const std::string free_network = "NET\n2\nn\n2\n";
  ASSERT_EQ(run_program(dir.path(), free_network + "y\n\n").status, 0);
  const std::string report = dir.read("NET.sl1"), final_file = dir.read("NET.st1");
  const std::set<std::string> project = files({"NET.cor", "NET.obn"});
  struct Case {
    std::string input, question;
    std::set<std::string> left;
  } cases[] = {
      {"NETWORK123\n", "BAD PROJECTNAME press SPACE BAR to enter a new one or press ESC to return to main menu",
       project},
      {"NOPE\n", "The file <NOPE.cor> is not available Press any key to return to the main menu", project},
      {"NET\n", "Enter your option [1, 2 or 3]", project},
      {"NET\n1\n1\n4\n0\n",
       "The normal equations are singular: the datum defect is not removed Press any key to return to the main "
       "menu",
       project},
      {free_network,
       "Do you want a file to be created, including the final adjusted coordinates of the network' station "
       "points [y/n]",
       files({"NET.cor", "NET.obn", "NET.sl1"})},
      {free_network + "y\n", "... PROGRAM HAS BEEN COMPLETED ... press any key to return to main menu",
       files({"NET.cor", "NET.obn", "NET.sl1", "NET.st1"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::filesystem::remove(dir.path() + "/NET.sl1");
    std::filesystem::remove(dir.path() + "/NET.st1");
    ProgramRun run = run_program(dir.path(), c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "geofit3: end of input at: " + c.question + "\n");
    EXPECT_EQ(dir.files(), c.left);
    if (c.left.count("NET.sl1")) {
      EXPECT_TRUE(dir.read("NET.sl1") == report) << "the kept report differs";
    }
    if (c.left.count("NET.st1")) {
      EXPECT_EQ(dir.read("NET.st1"), final_file);
    }
  }
}

// The draft of the report could not take the place of a directory: the run is refused where the
// report would have been created, before any result is computed, and the directory stays.
TEST_F(RunTest, AReportNameThatIsADirectoryIsRefusedBeforeTheAdjustment) {
  copy_example("NET");
  std::filesystem::create_directory(dir.path() + "/NET.sl1");
  ProgramRun run = run_program(dir.path(), "NET\n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("The report file <NET.sl1> cannot be created"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SELECT AN OPTION FOR THE DEFINITION"), std::string::npos);
  EXPECT_EQ(dir.files(), files({"NET.cor", "NET.obn", "NET.sl1"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/NET.sl1"));
}

}  // namespace
