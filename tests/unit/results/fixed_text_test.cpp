// A figure that rounds to zero at its printed decimals is printed without a sign; any other keeps
// its sign, and a figure of any width is printed whole.
#include <gtest/gtest.h>

#include "results/results.h"

namespace {

namespace rs = geofit::results;

TEST(FixedText, NoMinusSignOnAZero) {
  struct Case {
    long double v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {-0.0L, 2, "0.00"},     {-0.004L, 2, "0.00"}, {-0.006L, 2, "-0.01"}, {0.004L, 2, "0.00"},
      {-1e-20L, 4, "0.0000"}, {-0.4L, 0, "0"},      {-0.6L, 0, "-1"},      {-12.5L, 1, "-12.5"},
      {1234.56789L, 3, "1234.568"},
  };
  for (const Case& c : cases) EXPECT_EQ(rs::fixed(c.v, c.decimals), c.text) << static_cast<double>(c.v);
  EXPECT_EQ(rs::fixed(rs::none, 2), "");
  // 10^300 has 301 digits before the point.
  const std::string wide = rs::fixed(-1e300L, 1);
  EXPECT_EQ(wide.size(), 1 + 301 + 2u);
  EXPECT_EQ(wide.substr(0, 2), "-1");
}

}  // namespace
