// The files a run makes are its own: a name of the run that is taken by a link (to a project
// file, or dangling) or by a special file stops the run before it writes anything, with nothing
// changed, made or left behind and without waiting on a FIFO; a stale regular file of the name,
// even another name of a project file, is replaced without touching that file. A standard output
// whose reader goes away ends the run as an interrupt does.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "run_program.h"

namespace {

const std::string answers = "NET\n1\n1\n7\n5\n1\n0\nn\n2\ny\n\n";

struct RunFiles : ::testing::Test {
  TempDir dir{false};
  TempDir elsewhere{false};
  void SetUp() override {
    for (const char* ext : {".cor", ".obn"})
      std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/NET" + ext);
  }
  std::map<std::string, std::string> contents() {
    std::map<std::string, std::string> out;
    for (const std::string& name : dir.files())
      out[name] = std::filesystem::is_regular_file(dir.path() + "/" + name) ? dir.read(name) : "(not a file)";
    return out;
  }
  // The program with a time limit, so that a run that waits on a FIFO fails the test instead of
  // stopping it.
  CommandRun run(const std::string& input) {
    return run_command(dir.path(), {"/usr/bin/timeout", "20", built("geofit3")}, input);
  }
};

enum class Kind { link_to_project_file, dangling_link, fifo };

TEST_F(RunFiles, ANameTakenByALinkOrAFifoStopsTheRunWithNothingChanged) {
  const std::string target = elsewhere.path() + "/made-through-the-link";
  for (const char* name : {"tempora1", "tempora3", "tempora5", "c_____22", "contest", "NET.sl1.new", "NET.st1.new",
                           "geofit3.lock"})
    for (Kind kind : {Kind::link_to_project_file, Kind::dangling_link, Kind::fifo}) {
      SCOPED_TRACE(std::string(name) + " kind " + std::to_string(static_cast<int>(kind)));
      const std::string path = dir.path() + "/" + name;
      if (kind == Kind::link_to_project_file) std::filesystem::create_symlink("NET.obn", path);
      if (kind == Kind::dangling_link) std::filesystem::create_symlink(target, path);
      if (kind == Kind::fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      }
      const std::map<std::string, std::string> before = contents();
      CommandRun ended = run(answers);
      EXPECT_EQ(ended.status, 1);
      EXPECT_NE(ended.out.find(std::string("<") + name + "> is taken by a link or a special file"), std::string::npos)
          << last_frame(ended.out);
      EXPECT_EQ(contents(), before);
      EXPECT_FALSE(std::filesystem::exists(target));
      std::filesystem::remove(path);
    }
}

// Another name of the observation file in place of a scratch file or a draft: the run removes that
// name and makes its own file, and the observations stay as they were.
TEST_F(RunFiles, AStaleFileOfARunNameIsReplacedWithoutTouchingTheFileItNames) {
  const std::string obn = dir.read("NET.obn");
  for (const char* name : {"tempora2", "NET.sl1.new", "contest"})
    std::filesystem::create_hard_link(dir.path() + "/NET.obn", dir.path() + "/" + name);
  CommandRun finished = run(answers);
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(dir.read("NET.obn"), obn);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "NET.st1"}));
}

// A project file that is a FIFO cannot be read three times: it is not available, and the run
// does not wait on it.
TEST_F(RunFiles, AProjectFileThatIsAFifoIsNotAvailable) {
  std::filesystem::remove(dir.path() + "/NET.cor");
  ASSERT_EQ(mkfifo((dir.path() + "/NET.cor").c_str(), 0644), 0);
  CommandRun ended = run("NET\n\n");
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.out.find("The file <NET.cor> is not available"), std::string::npos) << ended.out;
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn"}));
}

// Frames into a pipe whose reader goes away in the middle of the run, once the run has made its
// files: status 141, as a broken pipe ends a program, with the files of the run gone and the
// earlier report as it was.
TEST_F(RunFiles, AStandardOutputWhoseReaderIsGoneEndsTheRunWithItsFilesRemoved) {
  dir.write("NET.sl1", "an earlier report\n");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the program holds no read end of its own
  RunningProgram program = start_program(dir.path(), fds[1]);
  ::close(fds[1]);
  program.type("NET\n");
  std::string frames;
  char buffer[4096];
  for (ssize_t n; frames.find("DEFINITION OF THE REFERENCE FRAME") == std::string::npos &&
                  (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    frames.append(buffer, n);
  ASSERT_NE(frames.find("DEFINITION OF THE REFERENCE FRAME"), std::string::npos) << frames;
  EXPECT_TRUE(dir.exists("tempora1"));
  ::close(fds[0]);
  // The run may be gone before the rest of the answers reach it.
  signal(SIGPIPE, SIG_IGN);
  const std::string rest = answers.substr(4);
  EXPECT_GE(::write(program.input, rest.data(), rest.size()), 0);
  EXPECT_EQ(program.wait(), 141);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1"}));
  EXPECT_EQ(dir.read("NET.sl1"), "an earlier report\n");
}

}  // namespace
