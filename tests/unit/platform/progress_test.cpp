// The progress of a long step: when it is shown, how often it is redrawn, how rarely the clock is
// read, that it is given back, and that neither the virtual screen nor the frames see it.
#include <gtest/gtest.h>

#include "progress_recorder.h"

#include "console/console.h"
#include "platform/console.h"

namespace {

namespace rec = progress_recorder;
const std::string text = "inverting the normal equations";

struct Progress : ::testing::Test {
  void SetUp() override {
    con::open_script("");
    rec::start(0);
  }
  void TearDown() override { rec::stop(); }
  // A step of `calls` calls, call i at i * ms_per_call, reporting i of calls.
  void step(long calls, double ms_per_call) {
    con::ProgressStep s(text.c_str());
    for (long i = 0; i <= calls; ++i) {
      rec::now_ms = static_cast<long>(i * ms_per_call);
      con::progress(i, calls);
    }
  }
};

// One call a millisecond for 3 s: the first line comes at half a second, every line shows the
// share done at its time, the lines are at least 100 ms apart, and the row is given back.
TEST_F(Progress, ShownFromHalfASecondAtMostTenTimesASecondThenGivenBack) {
  step(3000, 1);
  ASSERT_GE(rec::shown.size(), 20u);
  EXPECT_GE(rec::shown.front().first, 500);
  EXPECT_LE(rec::shown.front().first, 510);
  EXPECT_EQ(rec::shown.back().second, "");
  for (size_t k = 0; k + 1 < rec::shown.size(); ++k) {
    const auto& [at, line] = rec::shown[k];
    EXPECT_EQ(rec::percent(line, text), at * 100 / 3000) << line << " at " << at;
    if (k > 0) {
      EXPECT_GE(at - rec::shown[k - 1].first, 100) << at;
    }
  }
  EXPECT_LE(rec::shown.size(), 27u);  // (3000 - 500) / 100 redraws, the first line and ""
}

TEST_F(Progress, AStepShorterThanHalfASecondShowsNothing) {
  step(450, 1);
  EXPECT_TRUE(rec::shown.empty());
}

// Two million calls in one second: the clock is read for fewer than one call in a thousand, and
// the row is still redrawn every 100 ms or so.
TEST_F(Progress, DenseCallsReadTheClockRarelyAndStillRedraw) {
  step(2000000, 0.0005);
  EXPECT_LT(rec::clock_reads, 2000);
  ASSERT_GE(rec::shown.size(), 5u);
  for (size_t k = 1; k + 1 < rec::shown.size(); ++k)
    EXPECT_LE(rec::shown[k].first - rec::shown[k - 1].first, 115) << rec::shown[k].second;
}

// Without a terminal a step does not even read the clock.
TEST_F(Progress, WithoutATerminalNothingIsShownAndTheClockIsNotRead) {
  rec::stop();
  con::show_progress_with(nullptr, rec::read_clock);
  step(3000, 1);
  EXPECT_EQ(rec::clock_reads, 0);
  EXPECT_TRUE(rec::shown.empty());
}

// The progress goes to the terminal only: the bottom bar of the virtual screen and the frames
// printed while it shows stay what they were.
TEST_F(Progress, TheVirtualScreenAndTheFramesNeverSeeIt) {
  geofit::display_message_window();
  const std::string bar = con::row_text(25);
  {
    con::ProgressStep s(text.c_str());
    for (long t = 0; t <= 800; ++t) {
      rec::now_ms = t;
      con::progress(t, 1000);
    }
    ASSERT_FALSE(rec::shown.empty());
    con::snapshot();
  }
  EXPECT_EQ(con::row_text(25), bar);
  EXPECT_EQ(con::script_frames().find(text), std::string::npos);
  EXPECT_NE(con::script_frames().find("GEOFIT3"), std::string::npos);
}

}  // namespace
