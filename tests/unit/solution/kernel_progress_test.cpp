// The shares that the kernels report to the progress of their step: the inversion through its
// three phases, and the row loops by the work of their rows. The clock moves 100 ms at every
// read, so that every share reported after the first half second is shown.
#include <gtest/gtest.h>

#include <random>

#include "progress_recorder.h"

#include "state/globals.h"
#include "solution/row_loops.h"
#include "solution/solution.h"

using namespace geofit;

namespace {

namespace rec = progress_recorder;

struct KernelProgress : ::testing::Test {
  void SetUp() override {
    reset_globals();
    con::open_script("");
    rec::start(100);
  }
  void TearDown() override {
    rec::stop();
    reset_globals();
  }
};

// The inversion shows a share that never goes back, is a third at the start of the inversion of
// the factor and two thirds at the start of the product, and ends near 100 %; plain loops (order
// 120) and fast kernel (order 400) alike.
TEST_F(KernelProgress, TheInversionReportsItsThreePhases) {
  const std::string text = "inverting the normal equations";
  for (const bool plain : {true, false}) {
    const long order = plain ? 120 : 400;
    plain_kernels = plain;
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> uni(-1, 1);
    n.assign(packed_size(order) + 1, 0);
    for (long p = 1; p <= order; ++p)
      for (long q = 1; q <= p; ++q) n[idx(p, q)] = p == q ? order + 1 : uni(gen);
    m = static_cast<int16>(order);
    rec::shown.clear();
    ASSERT_TRUE(chol());
    ASSERT_GE(rec::shown.size(), 4u) << plain;
    EXPECT_EQ(rec::shown.back().second, "");
    std::vector<long> shares;
    for (size_t k = 0; k + 1 < rec::shown.size(); ++k) shares.push_back(rec::percent(rec::shown[k].second, text));
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << plain;
    EXPECT_GE(shares.front(), 0) << plain;
    EXPECT_NE(std::find(shares.begin(), shares.end(), 33), shares.end()) << plain;
    EXPECT_NE(std::find(shares.begin(), shares.end(), 66), shares.end()) << plain;
    EXPECT_GE(shares.back(), 99) << plain;
  }
}

// Row r of a loop of 150 rows has done r of 150 rows of equal work, or r(r+1)/2 of 150 * 151 / 2
// parts of rows that grow with their number. The look at the clock of row r reads 100 + 100 r.
TEST_F(KernelProgress, TheRowLoopsReportTheWorkOfTheirRowsDone) {
  const std::string text = "a loop";
  struct Case {
    RowWork work;
    long (*done)(long);
  } cases[] = {{RowWork::equal, [](long r) { return r; }}, {RowWork::growing, [](long r) { return r * (r + 1) / 2; }}};
  for (const Case& c : cases) {
    rec::start(100);
    {
      con::ProgressStep step(text.c_str());
      for_rows(150, [](long) {}, c.work);
    }
    ASSERT_GE(rec::shown.size(), 10u);
    for (size_t k = 0; k + 1 < rec::shown.size(); ++k) {
      const long row = (rec::shown[k].first - 100) / 100;
      EXPECT_EQ(rec::percent(rec::shown[k].second, text), 100 * c.done(row) / c.done(150)) << rec::shown[k].second;
    }
    EXPECT_EQ(rec::shown.back().second, "");
  }
}

}  // namespace
