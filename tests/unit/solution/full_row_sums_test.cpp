// The sums over whole rows of a packed symmetric matrix against the loop over q that defines them,
// bit for bit: orders that end inside a group and inside a block, and one long enough for the
// threads; one sum and five per row, and the row and column parts summed apart.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "state/globals.h"
#include "solution/full_row_sums.h"

using namespace geofit;

namespace {

struct Matrix {
  std::vector<Real10> m;
  std::vector<real> w;  // a weight per column, so that a term depends on q
};

Matrix random_matrix(long order, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Matrix a{std::vector<Real10>(packed_size(order) + 1), std::vector<real>(order + 1)};
  // Thirds, so that the sums round at every step and an order changed shows in the bits.
  for (long e = 1; e <= packed_size(order); ++e) a.m[e] = real(u(g)) / 3;
  for (long q = 1; q <= order; ++q) a.w[q] = 1 + real(u(g)) / 7;
  return a;
}

real element(const Matrix& a, long p, long q) { return a.m[idx(p, q)]; }

bool same_bits(real x, real y) { return std::memcmp(&x, &y, 10) == 0; }

TEST(FullRowSums, EqualTheLoopOverEveryElementOfTheRowBitForBit) {
  const bool saved = plain_kernels;
  for (bool plain : {true, false})
    for (long order : {0L, 1L, 2L, 3L, 7L, 8L, 9L, 33L, 47L, 1601L}) {
      plain_kernels = plain;
      const Matrix a = random_matrix(order, static_cast<unsigned>(order) + 3);
      const auto one = [&](long q, real v, int) { return a.w[q] * v * v; };
      const auto five = [&](long q, real v, int t) { return v * (a.w[q] + t); };
      std::vector<real> one_sum(order + 1, 7), two_sums(order + 1, 7), fives(5 * (order + 1), 7);
      full_row_sums<1, Mode::one_sum>(a.m.data(), order, one, one_sum.data());
      full_row_sums<1, Mode::two_sums>(a.m.data(), order, one, two_sums.data());
      full_row_sums<5, Mode::one_sum>(a.m.data(), order, five, fives.data());
      EXPECT_EQ(one_sum[0], 7) << "element 0 is not touched";
      for (long p = 1; p <= order; ++p) {
        real whole = 0, row = 0, column = 0;
        for (long q = 1; q <= order; ++q) {
          whole += one(q, element(a, p, q), 0);
          (q <= p ? row : column) += one(q, element(a, p, q), 0);
        }
        ASSERT_TRUE(same_bits(one_sum[p], whole)) << "order " << order << " row " << p << " plain " << plain;
        ASSERT_TRUE(same_bits(two_sums[p], row + column)) << "order " << order << " row " << p;
        for (int t = 0; t < 5; ++t) {
          real sum = 0;
          for (long q = 1; q <= order; ++q) sum += five(q, element(a, p, q), t);
          ASSERT_TRUE(same_bits(fives[5 * p + t], sum)) << "order " << order << " row " << p << " sum " << t;
        }
      }
    }
  plain_kernels = saved;
}

// The two parts summed apart differ from one sum in the last bits for some row: the test above
// tells the modes apart.
TEST(FullRowSums, TheTwoModesDifferSomewhere) {
  const Matrix a = random_matrix(47, 5);
  const auto one = [&](long q, real v, int) { return a.w[q] * v * v; };
  std::vector<real> one_sum(48), two_sums(48);
  full_row_sums<1, Mode::one_sum>(a.m.data(), 47, one, one_sum.data());
  full_row_sums<1, Mode::two_sums>(a.m.data(), 47, one, two_sums.data());
  int differ = 0;
  for (long p = 1; p <= 47; ++p) differ += !same_bits(one_sum[p], two_sums[p]);
  EXPECT_GT(differ, 0);
}

}  // namespace
