// A generated network of 500 stations, run on one processor so that its inversion takes seconds
// on any machine: in a real terminal the bottom row shows the inversion and its share done
// beside the WORKING box and is the bar again when the step has ended; piped, no frame shows any
// progress.
#include <gtest/gtest.h>
#include <sched.h>

#include <regex>

#include "tmux.h"

namespace {

const std::regex any_progress(
    "(inverting the normal equations|checking the datum of the free network|data snooping|"
    "updating the solution by the constraint|estimating the accuracy) [0-9]+ %");

struct ProgressRun : ::testing::Test {
  TempDir dir{false};
  void SetUp() override {
    // One processor, the one this test runs on as it starts: the programs it starts inherit it.
    // (Not the first allowed one: two of these tests side by side would then share it and leave
    // another idle.)
    const int current = sched_getcpu();
    ASSERT_GE(current, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(current, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "500", "1", "NET"}).status, 0);
  }
};

TEST_F(ProgressRun, TheTerminalShowsTheInversionOnTheBottomRowUntilItEnds) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  command_output(tmux.cmd("new-session -d -s run -x 80 -y 25 \"cd " + dir.path() + " && " + built("geofit3") +
                          " NET; echo \\$? > status; sleep 60\""));
  ASSERT_TRUE(tmux.wait_for("SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME", 30)) << tmux.screen();
  tmux.keys("2 Enter");
  std::string screen;
  const std::regex inverting("\n inverting the normal equations ([0-9]+) %\n?$");
  std::smatch share;
  for (int t = 0; t < 1200 && !std::regex_search(screen, share, inverting); ++t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    screen = tmux.screen();
  }
  ASSERT_FALSE(share.empty()) << screen;
  EXPECT_LE(std::stoi(share[1]), 100);
  // The rest of the screen is what it is without progress: the WORKING box stands.
  EXPECT_NE(screen.find(".....WORKING......"), std::string::npos) << screen;
  ASSERT_TRUE(tmux.wait_for("Do you want to perform DATA SNOOPING", 120)) << tmux.screen();
  screen = tmux.screen();
  EXPECT_FALSE(std::regex_search(screen, any_progress)) << screen;
  EXPECT_NE(screen.find("\n" + std::string(36, ' ') + "GEOFIT3"), std::string::npos) << screen;
  for (const char* keys : {"n Enter", "2 Enter", "n Enter"}) tmux.keys(keys);
  ASSERT_TRUE(tmux.wait_for("PROGRAM HAS BEEN COMPLETED", 60)) << tmux.screen();
  tmux.keys("Space");
  ASSERT_TRUE(wait_for_file(dir.path() + "/status"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("status"), "0\n");
}

TEST_F(ProgressRun, APipedRunPrintsNoProgressInItsFrames) {
  ProgramRun run = run_program(dir.path(), "NET\n2\ny\n2\nn\n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Do you want to perform DATA SNOOPING"), std::string::npos);
  EXPECT_FALSE(std::regex_search(run.output, any_progress));
  // Every frame ends with the bottom bar (before the title window: a blank row).
  const std::string separator(80, '=');
  for (size_t end = run.output.find(separator); end != std::string::npos; end = run.output.find(separator, end + 1)) {
    const size_t start = run.output.rfind('\n', end - 2) + 1;
    const std::string last_row = run.output.substr(start, end - 1 - start);
    EXPECT_TRUE(last_row == std::string(36, ' ') + "GEOFIT3" || last_row.empty()) << last_row;
  }
}

}  // namespace
