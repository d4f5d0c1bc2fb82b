// Unit tests of the packed in-place inversion: closed-form inverses of small matrices, the
// property A * A^-1 = I for random positive-definite matrices, the refusal of matrices that are
// not positive definite, and that nothing outside the matrix is ever written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "state/globals.h"
#include "solution/solution.h"

namespace geofit {
namespace {

using Packed = std::vector<real>;  // lower triangle by rows, 0-based: element (p, q) at idx - 1

constexpr long guard_tail = 8;  // elements kept behind the matrix to check that they stay untouched

// Writes an 80-bit pattern (64-bit mantissa, sign and exponent) into one element's bytes.
void put_bits(Real10& dst, std::uint64_t mantissa, std::uint16_t sign_exponent) {
  std::memcpy(dst.bytes, &mantissa, 8);
  std::memcpy(dst.bytes + 8, &sign_exponent, 2);
}

// Puts the matrix into n with element 0 and the elements behind it filled with sentinels: a
// byte pattern, a signalling and a quiet NaN with payloads, infinity, -0 and a denormal.
void load(const Packed& packed, long order) {
  reset_globals();
  n.assign(packed.size() + 1 + guard_tail, 0);
  std::memset(n.data(), 0xA5, n.size() * sizeof(Real10));
  for (size_t q = 0; q < packed.size(); ++q) n[q + 1] = packed[q];
  Real10* t = n.data() + packed.size() + 1;
  put_bits(t[1], 0x8000000000000001ull, 0x7FFF);  // signalling NaN
  put_bits(t[2], 0xC000000000000123ull, 0xFFFF);  // negative quiet NaN
  put_bits(t[3], 0x8000000000000000ull, 0x7FFF);  // +infinity
  put_bits(t[4], 0x0000000000000000ull, 0x8000);  // -0
  put_bits(t[5], 0x0000000000000001ull, 0x0000);  // smallest denormal
  m = static_cast<int16>(order);
}

// The bytes of n, so that NaN payloads are compared exactly.
std::vector<unsigned char> snapshot() {
  const auto* b = reinterpret_cast<const unsigned char*>(n.data());
  return {b, b + n.size() * sizeof(Real10)};
}

// True when element 0 and everything behind the first `size` elements are bit-for-bit as before.
bool outside_untouched(const std::vector<unsigned char>& before, size_t size) {
  const std::vector<unsigned char> now = snapshot();
  const size_t w = sizeof(Real10);
  return now.size() == before.size() && std::memcmp(now.data(), before.data(), w) == 0 &&
         std::memcmp(now.data() + (size + 1) * w, before.data() + (size + 1) * w,
                     now.size() - (size + 1) * w) == 0;
}

real el(const Packed& p, long r1, long c1) { return p[idx(r1, c1) - 1]; }

// max |(A X)(p, q) - delta(p, q)| for packed symmetric A and X of the given order.
real residual(const Packed& a, const Packed& x_, long order) {
  real worst = 0;
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= order; ++q) {
      real s_ = 0;
      for (long t = 1; t <= order; ++t) s_ += el(a, p, t) * el(x_, t, q);
      worst = std::max(worst, std::fabs(s_ - (p == q ? 1 : 0)));
    }
  return worst;
}

// Packed B B^T (+ shift on the diagonal) for a random order x rank matrix B.
Packed gram(long order, long rank, real shift, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> uni(-1, 1);
  std::vector<real> b(order * rank);
  for (auto& v : b) v = uni(gen);
  Packed a(packed_size(order));
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q) {
      real s_ = 0;
      for (long t = 0; t < rank; ++t) s_ += b[(p - 1) * rank + t] * b[(q - 1) * rank + t];
      a[idx(p, q) - 1] = s_ + (p == q ? shift : 0);
    }
  return a;
}

// Runs chol on the packed matrix; returns its result and leaves the inverse in `inverse`.
bool invert(const Packed& a, long order, Packed& inverse) {
  load(a, order);
  const std::vector<unsigned char> before = snapshot();
  const bool ok = chol();
  EXPECT_TRUE(outside_untouched(before, a.size())) << "order " << order;
  inverse.assign(n.begin() + 1, n.begin() + 1 + a.size());
  return ok;
}

class Chol : public ::testing::Test {
 protected:
  void TearDown() override { reset_globals(); }
};

TEST_F(Chol, OrderZeroTouchesNothing) {
  Packed inverse;
  EXPECT_TRUE(invert({}, 0, inverse));
  reset_globals();
  EXPECT_TRUE(chol());  // also on an empty array
}

TEST_F(Chol, ClosedFormInverses) {
  struct Case {
    Packed a, expected;
  };
  const Case cases[] = {
      {{4}, {0.25L}},
      {{3}, {1 / 3.0L}},
      {{4, 2, 3}, {3 / 8.0L, -1 / 4.0L, 1 / 2.0L}},
      // diag(2, 4, 8) with a unit coupling (3, 1): inverse worked by hand.
      {{2, 0, 4, 0, 1, 8}, {0.5L, 0, 8 / 31.0L, 0, -1 / 31.0L, 4 / 31.0L}},
  };
  for (const auto& c : cases) {
    const long order = std::lround((std::sqrt(8.0 * c.a.size() + 1) - 1) / 2);
    Packed inverse;
    ASSERT_TRUE(invert(c.a, order, inverse));
    for (size_t q = 0; q < c.expected.size(); ++q)
      EXPECT_NEAR(inverse[q], c.expected[q], 1e-15L) << "order " << order << " element " << q + 1;
  }
}

TEST_F(Chol, RandomPositiveDefiniteMatricesInvert) {
  for (long order = 1; order <= 40; ++order) {
    const Packed a = gram(order, order, 1, 1000 + order);
    Packed inverse;
    ASSERT_TRUE(invert(a, order, inverse)) << order;
    EXPECT_LT(residual(a, inverse, order), 1e-14L) << "order " << order;
  }
}

TEST_F(Chol, BadlyScaledButWellConditionedMatrixInverts) {
  // A = D C D with C well conditioned and of unit diagonal, D^2 from 1e-6 to 1e6. Scaled back,
  // D X D must be the inverse of C.
  const long order = 13;
  const Packed g = gram(order, order, order, 77);
  Packed c(g.size());
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q)
      c[idx(p, q) - 1] = el(g, p, q) / std::sqrt(el(g, p, p) * el(g, q, q));
  std::vector<real> d(order + 1);
  for (long p = 1; p <= order; ++p) d[p] = std::pow(10.0L, -3 + 6.0L * (p - 1) / (order - 1));
  Packed a(c.size());
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q) a[idx(p, q) - 1] = d[p] * el(c, p, q) * d[q];
  EXPECT_NEAR(el(a, 1, 1), 1e-6L, 1e-20L);
  EXPECT_NEAR(el(a, order, order), 1e6L, 1e-8L);
  Packed inverse;
  ASSERT_TRUE(invert(a, order, inverse));
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q) inverse[idx(p, q) - 1] *= d[p] * d[q];
  EXPECT_LT(residual(c, inverse, order), 1e-14L);
}

TEST_F(Chol, RefusesMatricesThatAreNotPositiveDefinite) {
  // A height network without datum: the chain 1-2-3-4 of height differences, defect 1.
  const Packed levelling = {1, -1, 2, 0, -1, 2, 0, 0, -1, 1};
  const real near_one = std::sqrt(1 - 1e-14L);  // radicand 1e-14 of the diagonal
  struct Case {
    const char* name;
    Packed a;
    long order;
  };
  const Case cases[] = {
      {"zero row", {2, 0, 0, 1, 0, 2}, 3},
      {"negative diagonal", {-1}, 1},
      {"negative radicand", {1, 2, 1}, 2},
      {"rank 3 of order 5", gram(5, 3, 0, 5), 5},
      {"rank 7 of order 12", gram(12, 7, 0, 12), 12},
      {"levelling without datum", levelling, 4},
      {"radicand below tolerance", {1, near_one, 1}, 2},
  };
  for (const auto& c : cases) {
    Packed inverse;
    EXPECT_FALSE(invert(c.a, c.order, inverse)) << c.name;
  }
}

TEST_F(Chol, AcceptsRadicandAboveTolerance) {
  // [[1, c], [c, 1]] with 1 - c^2 = 1e-10: inverse [[1, -c], [-c, 1]] / 1e-10.
  const real c = std::sqrt(1 - 1e-10L);
  Packed inverse;
  ASSERT_TRUE(invert({1, c, 1}, 2, inverse));
  const real det = 1 - c * c;
  EXPECT_NEAR(inverse[0] * det, 1, 1e-5L);
  EXPECT_NEAR(inverse[1] * det, -c, 1e-5L);
  EXPECT_NEAR(inverse[2] * det, 1, 1e-5L);
}

}  // namespace
}  // namespace geofit
