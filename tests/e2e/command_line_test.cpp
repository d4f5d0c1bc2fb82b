// The command line of geofit3: --help and --version on standard output, every other option a
// usage error on standard error, and a project name that answers the name box as if typed.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <algorithm>

#include "run_program.h"

namespace {

struct CommandLine : ::testing::Test {
  TempDir dir{false};
  CommandRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> argv{built("geofit3")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(dir.path(), argv, input);
  }
  void copy_example(const std::string& name) {
    for (const char* ext : {".cor", ".obn"})
      std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/" + name + ext);
  }
};

TEST_F(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  EXPECT_EQ(run({"-h"}).out, run({"--help"}).out);
  EXPECT_EQ(run({"-V"}).out, run({"--version"}).out);
  CommandRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: geofit3 [--record FILE] [NAME]\n", 0), 0u) << help.out;
  for (const char* topic : {"interactive", "NAME.cor", "NAME.obn", "NAME.sl1", "NAME.st1", "scratch files",
                            "Exit status", "--version"})
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
  // No screen is drawn: the help is all there is.
  EXPECT_EQ(help.out.find("GEOFIT3"), std::string::npos);

  CommandRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // "geofit3 MAJOR.MINOR.PATCH" and a line end.
  ASSERT_GT(version.out.size(), 9u);
  EXPECT_EQ(version.out.rfind("geofit3 ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.back(), '\n');
  const std::string number = version.out.substr(8, version.out.size() - 9);
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.out;
  EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << version.out;
  // Asked with a record, the help creates none.
  EXPECT_EQ(run({"--record", "rec", "--help"}).out, help.out);
  EXPECT_TRUE(dir.files().empty());
}

TEST_F(CommandLine, AnyOtherOptionIsAUsageErrorOnStandardError) {
  copy_example("NET");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"-x"}, {"-hx"}, {"--help=1"}, {"--version", "--bogus"}, {"NET", "OTHER"}, {"--record"},
      {"NET", "-r"}};
  for (const auto& arguments : cases) {
    const std::string shown = arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : "");
    CommandRun usage = run(arguments, "NET\n");
    EXPECT_EQ(usage.status, 2) << shown;
    EXPECT_EQ(usage.out, "") << shown;
    EXPECT_NE(usage.err.find("Usage: geofit3 [--record FILE] [NAME]"), std::string::npos) << shown << usage.err;
    EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"})) << shown;
  }
}

// The name on the command line gives the same frames, report and final file as the name typed
// into the box, and a name the box refuses is refused as if typed.
TEST_F(CommandLine, ANameAnswersTheNameBoxAsIfTyped) {
  copy_example("NET");
  const std::string dialogs = "1\n1\n7\n5\n1\n0\ny\n1\n2\n1\n2\n858.955\n \n2\ny\n\n";
  ProgramRun typed = run_program(dir.path(), "NET\n" + dialogs);
  ASSERT_EQ(typed.status, 0);
  const std::string report = dir.read("NET.sl1"), final_file = dir.read("NET.st1");
  std::filesystem::remove(dir.path() + "/NET.sl1");
  std::filesystem::remove(dir.path() + "/NET.st1");
  ProgramRun given = run_program(dir.path(), dialogs, {"NET"});
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.output, typed.output);
  EXPECT_EQ(dir.read("NET.sl1"), report);
  EXPECT_EQ(dir.read("NET.st1"), final_file);

  ProgramRun refused = run_program(dir.path(), " NET\n" + dialogs, {"TOOLONGNAME"});
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.output.find("TOOLONGNAME"), std::string::npos);
  EXPECT_NE(refused.output.find("BAD PROJECTNAME"), std::string::npos);
  EXPECT_NE(refused.output.find("PROGRAM HAS BEEN COMPLETED"), std::string::npos);
}

// The name answers the name box only: the box of a directory that another run holds waits for a
// key of its own and does not take the letters of the name.
TEST_F(CommandLine, TheNameAnswersOnlyTheNameBox) {
  copy_example("NET");
  const int lock = open((dir.path() + "/geofit3.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  CommandRun refused = run({"NET"});
  close(lock);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Another run is using this directory"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("geofit3: end of input at:"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("NET"), std::string::npos) << refused.out;
}

}  // namespace
