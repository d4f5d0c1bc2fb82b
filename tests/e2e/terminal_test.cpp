// One run in a real terminal: tmux gives the program an 80 x 25 pseudo-terminal, keys are typed
// with send-keys and the screen is read with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "run_program.h"

namespace {

std::string shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    pclose(pipe);
  }
  return out;
}

struct Tmux {
  std::string socket = "geofit3-test-" + std::to_string(getpid());
  // A UTF-8 locale for tmux and the program, whatever the environment of the test has.
  std::string cmd(const std::string& args) const { return "LC_ALL=C.UTF-8 tmux -u -L " + socket + " " + args; }
  std::string screen() const { return shell(cmd("capture-pane -p -t run")); }
  void keys(const std::string& keys) const { shell(cmd("send-keys -t run " + keys)); }
  // Waits up to ten seconds for a text to appear on the screen.
  bool wait_for(const std::string& text) const {
    for (int t = 0; t < 200; ++t) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~Tmux() { shell(cmd("kill-server 2>/dev/null")); }
};

TEST(TerminalRun, TypesANameSeesTheStatusHeaderAndEndsNormally) {
  if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir(false);
  for (const char* ext : {".cor", ".obn"})
    std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/NET" + ext);
  Tmux tmux;
  shell(tmux.cmd("new-session -d -s run -x 80 -y 25 \"cd " + dir.path() + " && " GEOFIT3_BINARY
                 "; echo \\$? > status; sleep 30\""));
  ASSERT_TRUE(tmux.wait_for("Enter projectname (up to 8 letters):")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("GEOFIT3"), std::string::npos);
  tmux.keys("NET Enter");
  ASSERT_TRUE(tmux.wait_for("PROJECT NAME: NET")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("DEFINITION OF THE REFERENCE FRAME:")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME")) << tmux.screen();
  // The box characters reach the terminal as line-drawing characters.
  EXPECT_NE(tmux.screen().find("┌"), std::string::npos) << tmux.screen();
  for (const char* answer : {"1", "1", "7", "5", "1", "0", "n", "2", "n"}) tmux.keys(std::string(answer) + " Enter");
  ASSERT_TRUE(tmux.wait_for("PROGRAM HAS BEEN COMPLETED")) << tmux.screen();
  tmux.keys("Space");
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "status"}));
}

TEST(TerminalRun, ATerminalSmallerThan80By25IsRefusedBeforeAnythingIsDrawn) {
  if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir(false);
  Tmux tmux;
  shell(tmux.cmd("new-session -d -s run -x 70 -y 20 \"cd " + dir.path() + " && " GEOFIT3_BINARY
                 "; echo \\$? > status; sleep 30\""));
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("status"), "1\n");
  EXPECT_TRUE(tmux.wait_for("it needs at least 80 x 25")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("GEOFIT3"), std::string::npos);
}

}  // namespace
