// The threaded inversion against the plain loops: on every matrix that the plain loops invert the
// fast kernel must leave the same bits in every element (the 10 value bytes of each 80-bit
// number) and nothing outside the matrix changed, and on every matrix that they refuse it must
// refuse too. Dense matrices, normal matrices of networks (with leading zeros in their rows, also
// negative zeros), a factor whose inverse overflows, numbers that do not split into two doubles,
// singular matrices, and teams of any size; and the split operands and their tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "state/globals.h"
#include "solution/kernels.h"
#include "solution/solution.h"
#include "dominant_matrix.h"

namespace geofit {
namespace {

using StoredMatrix = std::vector<Real10>;  // 1-based packed lower triangle as n holds it, element 0 unused

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr long large_order = 600;  // sanitizers and -O0 make the plain loops several times slower
#else
constexpr long large_order = 1200;
#endif

Real10& el(StoredMatrix& a, long p, long q) { return a[idx(p, q)]; }


// Normal matrix of a 3-d network of `stations` on a jittered grid (spacing about 300 m): from
// every station a distance, a direction-like row and a height difference to each of its six
// nearest neighbours, as weighted rank-one terms, and, with `datum`, weights on x, y, z of the
// first station and x, y of the second for the four free parameters (translations, rotation about
// the vertical). In grid order the rows start with long runs of zeros; shuffled, the runs are
// short and irregular.
StoredMatrix network(long stations, unsigned seed, bool shuffled, bool datum = true) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> jitter(-100, 100), height(0, 60);
  const long side = std::lround(std::ceil(std::sqrt(double(stations))));
  std::vector<long> slot(stations);
  std::iota(slot.begin(), slot.end(), 0);
  if (shuffled) std::shuffle(slot.begin(), slot.end(), gen);
  std::vector<real> px(stations), py(stations), pz(stations);
  for (long s = 0; s < stations; ++s) {
    px[s] = 300.0L * (slot[s] % side) + jitter(gen);
    py[s] = 300.0L * (slot[s] / side) + jitter(gen);
    pz[s] = height(gen);
  }
  const long order = 3 * stations;
  StoredMatrix a(packed_size(order) + 1);
  auto add = [&](const std::vector<long>& unknown, const std::vector<real>& c, real w) {
    for (size_t u = 0; u < unknown.size(); ++u)
      for (size_t v = 0; v < unknown.size(); ++v)
        if (unknown[u] >= unknown[v]) el(a, unknown[u], unknown[v]) += w * c[u] * c[v];
  };
  for (long s = 0; s < stations; ++s) {
    std::vector<long> near(stations);
    std::iota(near.begin(), near.end(), 0);
    auto dist2 = [&](long t) {
      return (px[t] - px[s]) * (px[t] - px[s]) + (py[t] - py[s]) * (py[t] - py[s]);
    };
    std::sort(near.begin(), near.end(), [&](long u, long v) { return dist2(u) < dist2(v); });
    for (long q = 1; q <= std::min(6L, stations - 1); ++q) {
      const long t = near[q];
      const real dx = px[t] - px[s], dy = py[t] - py[s], dz = pz[t] - pz[s];
      const real h2 = dx * dx + dy * dy, d = std::sqrt(h2 + dz * dz);
      const std::vector<long> xyz = {3 * s + 1, 3 * s + 2, 3 * s + 3,
                                     3 * t + 1, 3 * t + 2, 3 * t + 3};
      add(xyz, {-dx / d, -dy / d, -dz / d, dx / d, dy / d, dz / d}, 1 / 0.09L);
      add({3 * s + 1, 3 * s + 2, 3 * t + 1, 3 * t + 2},
          {-dy / h2 * rho, dx / h2 * rho, dy / h2 * rho, -dx / h2 * rho}, 1 / 9.0L);
      add({3 * s + 3, 3 * t + 3}, {-1, 1}, 1 / 0.04L);
    }
  }
  if (datum)
    for (long u : {1L, 2L, 3L, 4L, 5L}) el(a, u, u) += 1e4L;
  return a;
}

// The plain loops' inverse of `a`, the reference of the fast kernel: computed once for all the
// teams and kernels that a test holds against it.
struct PlainInverse {
  StoredMatrix n;
  bool inverted;  // false: the plain loops refuse `a`
};

PlainInverse plain_inverse(const StoredMatrix& a, long order) {
  PlainInverse plain{a, false};
  plain.inverted = chol_plain(plain.n.data(), order);
  return plain;
}

// The fast kernel on `threads` threads (0 for its own choice) against the plain loops' inverse of
// `a`: true when both refuse it, or both invert it and agree in every value bit, and the fast
// kernel left element 0 and the elements behind the matrix as they were; otherwise false, with
// the reason in `why`.
bool fast_agrees(const StoredMatrix& a, long order, const PlainInverse& plain, std::string& why, int threads = 0) {
  constexpr size_t tail = 8;
  StoredMatrix fast(a.size() + tail);
  std::memset(fast.data(), 0xA5, fast.size() * sizeof(Real10));
  const StoredMatrix sentinels = fast;
  std::copy(a.begin() + 1, a.end(), fast.begin() + 1);
  const bool fast_ok = chol_fast(fast.data(), order, threads);
  if (std::memcmp(&fast[0], &sentinels[0], sizeof(Real10)) != 0 ||
      std::memcmp(&fast[a.size()], &sentinels[a.size()], tail * sizeof(Real10)) != 0) {
    why = "fast kernel wrote outside the matrix";
    return false;
  }
  if (plain.inverted != fast_ok) {
    why = std::string("plain ") + (plain.inverted ? "inverts" : "refuses") + ", fast " +
          (fast_ok ? "inverts" : "refuses");
    return false;
  }
  if (!plain.inverted) return true;  // a refused matrix holds a partial factor that nobody reads
  for (size_t q = 1; q < a.size(); ++q)
    if (std::memcmp(&plain.n[q], &fast[q], 10) != 0) {
      why = "element " + std::to_string(q) + ": plain " + std::to_string(double(plain.n[q])) +
            ", fast " + std::to_string(double(fast[q]));
      return false;
    }
  return true;
}

TEST(CholFast, DenseMatricesGiveTheSameBits) {
  for (long order : {1L, 2L, 3L, 7L, 31L, 64L, 65L, 200L, 513L, large_order}) {
    const StoredMatrix a = dominant_matrix(order, 17 + order);
    const PlainInverse plain = plain_inverse(a, order);
    ASSERT_TRUE(plain.inverted) << order;
    std::string why;
    EXPECT_TRUE(fast_agrees(a, order, plain, why)) << "order " << order << ": " << why;
  }
}

TEST(CholFast, SampledOrdersGiveTheSameBitsOnTeamsOfEverySize) {
  // Every order up to 100, the orders on both sides of each block edge of the kernel (panels
  // and row panels of 32, product blocks of 64, items of 16 rows, stretches of 256 terms) and a
  // few drawn at random, each on a team of 1 to 5 threads by turns, which changes how the items
  // are cut. bench/chol_orders takes every order up to 3000.
  std::vector<long> orders(100);
  std::iota(orders.begin(), orders.end(), 1L);
  for (long edge : {128L, 160L, 192L, 256L, 257L, 288L, 320L, 384L, 512L, 513L, 576L})
    for (long order : {edge - 1, edge, edge + 1})
      if (order <= large_order / 2) orders.push_back(order);
  std::mt19937_64 gen(31);
  for (int k = 0; k < 6; ++k) orders.push_back(std::uniform_int_distribution<long>(101, large_order / 2)(gen));
  for (long order : orders) {
    const StoredMatrix a = dominant_matrix(order, 3 * order + 1);
    std::string why;
    const int threads = 1 + static_cast<int>(order % 5);
    EXPECT_TRUE(fast_agrees(a, order, plain_inverse(a, order), why, threads))
        << "order " << order << ", " << threads << " threads: " << why;
  }
}

TEST(CholFast, NumberOfThreadsDoesNotChangeTheBits) {
  // The steps of the fast kernel are cut by the size of the team (blocks of columns of T).
  const StoredMatrix dense = dominant_matrix(200, 8), net = network(67, 2, true);
  const PlainInverse dense_plain = plain_inverse(dense, 200), net_plain = plain_inverse(net, 201);
  for (int threads : {1, 2, 3, 7, 16}) {
    std::string why;
    EXPECT_TRUE(fast_agrees(dense, 200, dense_plain, why, threads)) << threads << " threads: " << why;
    EXPECT_TRUE(fast_agrees(net, 201, net_plain, why, threads)) << threads << " threads, network: " << why;
  }
}

TEST(CholFast, NetworkNormalMatricesGiveTheSameBits) {
  struct Case {
    long stations;
    bool shuffled;
  };
  for (const Case c :
       {Case{22, false}, Case{67, false}, Case{67, true}, Case{171, false}, Case{171, true}}) {
    const long order = 3 * c.stations;
    const StoredMatrix a = network(c.stations, 5 + c.stations, c.shuffled);
    const PlainInverse plain = plain_inverse(a, order);
    ASSERT_TRUE(plain.inverted) << order;
    const long zeros = std::count(a.begin() + 1, a.end(), 0.0L);
    EXPECT_GT(zeros, packed_size(order) / 2) << "a normal matrix of a network is sparse";
    std::string why;
    EXPECT_TRUE(fast_agrees(a, order, plain, why))
        << order << (c.shuffled ? " shuffled: " : ": ") << why;
  }
}

TEST(CholFast, NegativeZerosKeepTheirSign) {
  // A zero of A before a row's profile stays in L as it is, also -0; the fast kernel, which
  // does not touch those elements, must leave the same sign as the plain division.
  const long order = 3 * 67;
  StoredMatrix a = network(67, 3, false);
  long flipped = 0;
  for (size_t q = 1; q < a.size(); ++q)
    if (a[q] == 0 && ++flipped % 2 == 0) a[q] = -0.0L;
  ASSERT_GT(flipped, 1000);
  std::string why;
  EXPECT_TRUE(fast_agrees(a, order, plain_inverse(a, order), why)) << why;
}

TEST(CholFast, OverflowingInverseOfTheFactorGivesTheSameBits) {
  // L bidiagonal with L(k, k) = 2^-511 and L(k + 1, k) = -2^-492 is formed exactly (powers of
  // two, pivots 2^-38 of their diagonal); T = L^-1 has T(i, k) = 2^(19 (i - k) + 511), which
  // overflows for i - k >= 836. The plain loops then form 0 * inf = NaN in front of the profile
  // from row 839 on, so skipping those terms would change the result.
  const long order = 850;
  const real d = std::ldexp(1.0L, -511), c = std::ldexp(1.0L, -492);
  StoredMatrix a(packed_size(order) + 1);
  for (long k = 1; k <= order; ++k) {
    el(a, k, k) = k == 1 ? d * d : c * c + d * d;
    if (k > 1) el(a, k, k - 1) = -c * d;
  }
  PlainInverse plain = plain_inverse(a, order);
  ASSERT_TRUE(plain.inverted);
  EXPECT_TRUE(std::isnan(el(plain.n, order, 1))) << "the plain inverse must have met 0 * inf";
  std::string why;
  EXPECT_TRUE(fast_agrees(a, order, plain, why)) << why;
}

TEST(CholFast, SingularMatricesAreRefusedByBoth) {
  struct Case {
    std::string name;
    StoredMatrix a;
    long order;
  };
  std::vector<Case> cases;
  {
    // Row and column 150 a copy of 149: the pivot of 150 is the rounding residue of zero.
    StoredMatrix a = dominant_matrix(200, 9);
    for (long q = 1; q <= 200; ++q)
      if (q != 150) el(a, 150, q) = el(a, 149, q);
    el(a, 150, 150) = el(a, 149, 149);
    cases.push_back({"repeated row 150 of 200", a, 200});
  }
  {
    // The network without its datum: translations and rotation are free.
    cases.push_back({"network without datum", network(67, 11, true, false), 201});
  }
  {
    StoredMatrix a = dominant_matrix(300, 4);
    el(a, 280, 280) = std::numeric_limits<real>::quiet_NaN();
    cases.push_back({"NaN on the diagonal of row 280", a, 300});
  }
  {
    StoredMatrix a = dominant_matrix(100, 6);
    el(a, 1, 1) = -1;
    cases.push_back({"negative first pivot", a, 100});
  }
  for (const Case& c : cases) {
    const PlainInverse plain = plain_inverse(c.a, c.order);
    EXPECT_FALSE(plain.inverted) << c.name;
    std::string why;
    EXPECT_TRUE(fast_agrees(c.a, c.order, plain, why)) << c.name << ": " << why;
  }
}

TEST(SplitOperands, SplitExactlyOrSayNot) {
  // A split is exact when the number lies in the range of double's exponents with room for the
  // eleven bits that follow its nearest double; the sign of a zero is kept.
  const real below_2_1024 = std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 960);  // 64 ones
  const struct {
    const char* name;
    real v;
    bool exact;
  } cases[] = {
      {"+0", 0.0L, true},
      {"-0", -0.0L, true},
      {"1/3", 1.0L / 3, true},
      {"-2/3 * 10^300", -2.0L / 3 * 1e300L, true},
      {"largest double", std::numeric_limits<double>::max(), true},
      {"smallest subnormal double", std::ldexp(1.0L, -1074), true},
      {"1/3 * 2^-1020: rest below the doubles", std::ldexp(1.0L / 3, -1020), false},
      {"1/3 * 2^-1000", std::ldexp(1.0L / 3, -1000), true},
      {"64 ones below 2^1024: rounds to infinity", below_2_1024, false},
      {"10^-400", 1e-400L, false},
      {"10^400", 1e400L, false},
      {"infinity", std::numeric_limits<real>::infinity(), false},
      {"NaN", std::numeric_limits<real>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    Split s;
    ASSERT_EQ(split_exactly(c.v, s), c.exact) << c.name;
    if (!c.exact) continue;
    const real back = value(s);
    EXPECT_EQ(std::memcmp(&back, &c.v, 10), 0) << c.name;
  }
}

TEST(SplitOperands, TileGivesTheSumsOfThePlainLoop) {
  // Four sums of products of random 80-bit numbers (and zeros of both signs) by the tile with
  // one or both sides split, the other side padded or packed (10 bytes a number, at every
  // offset within a cache line), against the same sums in increasing order in the plain loop.
  std::mt19937_64 gen(77);
  std::uniform_real_distribution<double> uni(-1, 1);
  for (long n : {1L, 2L, 3L, 17L, 256L}) {
    std::vector<real> v(4 * n);
    std::vector<Split> w(4 * n);
    for (long t = 0; t < 4 * n; ++t) {
      v[t] = t % 7 == 3 ? (t % 2 ? -0.0L : 0.0L) : static_cast<real>(uni(gen)) / 3 * std::ldexp(1.0L, t % 40);
      ASSERT_TRUE(split_exactly(v[t], w[t]));
    }
    real expected[4] = {0.5L, -0.25L, 0, 1e-3L};
    const real start[4] = {0.5L, -0.25L, 0, 1e-3L};
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        for (long j = 0; j < n; ++j) expected[2 * a + b] += v[a * n + j] * v[(2 + b) * n + j];
    const real* x[2] = {&v[0], &v[n]};
    const real* y[2] = {&v[2 * n], &v[3 * n]};
    const Split* xs[2] = {&w[0], &w[n]};
    const Split* ys[2] = {&w[2 * n], &w[3 * n]};
    const std::vector<Real10> packed(v.begin(), v.end());
    const Real10* xp[2] = {&packed[0], &packed[n]};
    real got[4][4];
    for (auto& g : got) std::copy(start, start + 4, g);
    dots<2, 2>(x, ys, 0, n, got[0], 2);
    dots<2, 2>(xs, y, 0, n, got[1], 2);
    dots<2, 2>(xs, ys, 0, n, got[2], 2);
    dots<2, 2>(xp, ys, 0, n, got[3], 2);
    for (int kind = 0; kind < 4; ++kind)
      for (int e = 0; e < 4; ++e)
        EXPECT_EQ(std::memcmp(&got[kind][e], &expected[e], 10), 0) << "n " << n << " kind " << kind << " sum " << e;
  }
}

TEST(CholFast, NumbersThatDoNotSplitGiveTheSameBits) {
  // Rows copied for the tiles are split only where every number splits exactly; otherwise that
  // step keeps the 80-bit numbers. With off-diagonal elements of 2^-1100 (below the doubles'
  // range) the elements of L, T and the inverse that they couple are of that size too, and
  // their bits are part of the result. Coupling only the two halves of the matrix makes the
  // steps of the first half split and those of the second fall back; coupling everything makes
  // every step fall back. The overflowing inverse above covers numbers beyond the doubles.
  const struct {
    const char* name;
    bool everything;
  } cases[] = {{"halves coupled by 2^-1100", false}, {"every off-diagonal element times 2^-1100", true}};
  for (const auto& c : cases) {
    const long order = 300;
    StoredMatrix a = dominant_matrix(order, 31);
    for (long p = 1; p <= order; ++p)
      for (long q = 1; q < p; ++q)
        if (c.everything || (q <= order / 2 && p > order / 2)) el(a, p, q) = std::ldexp(el(a, p, q), -1100);
    const PlainInverse plain = plain_inverse(a, order);
    ASSERT_TRUE(plain.inverted) << c.name;
    for (int threads : {1, 3}) {
      std::string why;
      EXPECT_TRUE(fast_agrees(a, order, plain, why, threads)) << c.name << ": " << why;
    }
  }
}

TEST(CholFast, EntryPointUsesKernelsThatAgree) {
  // chol inverts n[1 .. m(m+1)/2] of the globals with whichever kernel the build selects.
  const long order = 2 * fast_chol_order + 1;
  const StoredMatrix a = dominant_matrix(order, 23);
  StoredMatrix expected = a;
  ASSERT_TRUE(chol_plain(expected.data(), order));
  reset_globals();
  n.assign(a.begin(), a.end());
  m = static_cast<int16>(order);
  ASSERT_TRUE(chol());
  for (size_t q = 0; q < a.size(); ++q)
    ASSERT_EQ(std::memcmp(&n[q], &expected[q], 10), 0) << "element " << q;
  reset_globals();
}

}  // namespace
}  // namespace geofit
