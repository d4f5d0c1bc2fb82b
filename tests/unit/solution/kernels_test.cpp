// The fast kernels against the plain loops: the whole report of an adjustment, with data snooping
// and constraints, is the same to the byte, and so are the cofactor matrix and the solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "build_tree.h"
#include "in_process.h"
#include "state/scratch.h"
#include "quality/quality.h"
#include "fixture.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

struct Result {
  std::string report;
  std::vector<real> n, xs, u, shares;  // shares: orientation share of every direction
};

// One adjustment with data snooping and the given constraints, with the plain loops or not.
Result adjust(const std::string& name, const std::string& datum, const std::vector<std::string>& constraints,
              bool plain) {
  const bool saved = plain_kernels;
  plain_kernels = plain;
  solve_project(name, datum);
  first_label();
  wri_cor();
  snoop = 1;
  adjusted_observations();
  accuracy_section();
  snoop = 0;
  for (const std::string& c : constraints) {
    con::open_script(c);
    EXPECT_TRUE(constraint_cycle());
    wri_cor();
    adjusted_observations();
    accuracy_section();
  }
  Result result{"", {n.begin(), n.end()}, xs, u, {}};
  ScratchFiles scratch(ScratchFiles::Mode::read);
  while (scratch.read())
    if (iadr[iadr_code] == 1) result.shares.push_back(orientation_share(iadr[iadr_ordinal], 4));
  scratch.close();
  clean_up(true);
  result.report = read_fixture(name + ".sl1");
  plain_kernels = saved;
  return result;
}

// The 80-bit values only, not the padding of their 16-byte slots.
void expect_same_reals(const std::vector<real>& plain, const std::vector<real>& fast, const char* what) {
  ASSERT_EQ(plain.size(), fast.size()) << what;
  for (size_t t = 0; t < plain.size(); ++t) ASSERT_EQ(std::memcmp(&plain[t], &fast[t], 10), 0) << what << " " << t;
}

void expect_same_bits(const Result& plain, const Result& fast) {
  EXPECT_EQ(plain.report, fast.report);
  expect_same_reals(plain.n, fast.n, "n");
  expect_same_reals(plain.xs, fast.xs, "xs");
  expect_same_reals(plain.u, fast.u, "u");
  expect_same_reals(plain.shares, fast.shares, "orientation shares");
}

TEST(Kernels, TheDemonstrationNetworkGivesTheSameBitsWithEitherDatum) {
  TempDir dir;
  for (const char* ext : {".cor", ".obn"}) dir.write(std::string("NET") + ext, read_fixture(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext));
  const std::vector<std::string> constraints = {"2\n1\n2\n858.955\n", "1\n1\n2\n8\n9\n", "3\n7\n1\n951.921\n", "4\n2\n8\n"};
  for (const std::string datum : {"1\n1\n7\n5\n1\n0\n", "2\n"}) {
    SCOPED_TRACE(datum);
    expect_same_bits(adjust("NET", datum, constraints, true), adjust("NET", datum, constraints, false));
  }
}

// Generated networks with odd and even orders, large enough for the threads of every kernel: 300
// coordinate unknowns and more are past the 192 rows that start a row loop's team and the 256
// terms of a stretch of the inversion's sums, and hold several of its blocks of 64 columns. The
// plain loops' orientation shares grow with the cube of the stations, and the sanitizer build
// runs them several times slower: an even order only there.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int generated_counts[] = {100};
#else
constexpr int generated_counts[] = {100, 101};
#endif

TEST(Kernels, GeneratedNetworksGiveTheSameBits) {
  for (int count : generated_counts) {
    SCOPED_TRACE(count);
    TempDir dir;
    ASSERT_EQ(std::system((std::string(built("bench/gen_net")) + " " + std::to_string(count) + " 7 GEN").c_str()), 0);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    const std::string a = "1", b = "2", c = std::to_string(side + 1), d = std::to_string(side + 2);
    const std::vector<std::string> constraints = {"1\n" + a + "\n" + b + "\n" + d + "\n" + c + "\n",
                                                  "2\n" + a + "\n" + b + "\n300\n", "3\n" + a + "\n" + c + "\n300\n",
                                                  "4\n" + b + "\n" + d + "\n"};
    for (const std::string datum : {"1\n1\n7\n2\n1\n0\n", "2\n"}) {
      SCOPED_TRACE(datum);
      expect_same_bits(adjust("GEN", datum, constraints, true), adjust("GEN", datum, constraints, false));
    }
  }
}

}  // namespace
