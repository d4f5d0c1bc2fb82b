// One run in a real terminal (tmux, see tmux.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tmux.h"

namespace {

TEST(TerminalRun, TypesANameSeesTheStatusHeaderAndEndsNormally) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir(false);
  for (const char* ext : {".cor", ".obn"})
    std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, dir.path() + "/NET" + ext);
  Tmux tmux;
  // The backslash keeps $? from the shell that starts tmux, so the shell in the pane expands it to
  // the exit status of geofit3. The sleep holds the pane open after the program ends, so its
  // screen can still be read.
  command_output(tmux.cmd("new-session -d -s run -x 80 -y 25 \"cd " + dir.path() + " && " + built("geofit3") +
                          "; echo \\$? > status; sleep 30\""));
  ASSERT_TRUE(tmux.wait_for("Enter projectname (up to 8 letters):")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("GEOFIT3"), std::string::npos);
  tmux.keys("NET Enter");
  ASSERT_TRUE(tmux.wait_for("PROJECT NAME: NET")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("DEFINITION OF THE REFERENCE FRAME:")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME")) << tmux.screen();
  // The box characters reach the terminal as line-drawing characters.
  EXPECT_NE(tmux.screen().find("┌"), std::string::npos) << tmux.screen();
  // Fixed coordinates: station 1 with code 7 (X, Y and Z), station 5 with code 1 (X), 0 to end the
  // list; then no snooping, no constraint and no final file, hence no NET.st1 below.
  for (const char* answer : {"1", "1", "7", "5", "1", "0", "n", "2", "n"}) tmux.keys(std::string(answer) + " Enter");
  ASSERT_TRUE(tmux.wait_for("PROGRAM HAS BEEN COMPLETED")) << tmux.screen();
  tmux.keys("Space");
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  // The redirection creates the file before echo writes to it, so it can exist while still empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "status"}));
}

TEST(TerminalRun, ATerminalSmallerThan80By25IsRefusedBeforeAnythingIsDrawn) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir(false);
  Tmux tmux;
  command_output(tmux.cmd("new-session -d -s run -x 70 -y 20 \"cd " + dir.path() + " && " + built("geofit3") +
                          "; echo \\$? > status; sleep 30\""));
  // No key is sent: the program has to end by itself for the status to appear.
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("status"), "1\n");
  EXPECT_TRUE(tmux.wait_for("it needs at least 80 x 25")) << tmux.screen();
  // The name dialog of the run above shows this title, so its absence means that screen was not
  // drawn.
  EXPECT_EQ(tmux.screen().find("GEOFIT3"), std::string::npos);
}

}  // namespace
