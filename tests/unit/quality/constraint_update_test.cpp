// The rank-one update by a constraint on the solution of a generated network, with the fast
// kernels on 1 to 5 threads and with the plain loops: every element of Q and of xs has the bits
// of the update written out here term by term in its defining order (every term from the Q of
// before, each sum from 0 over k, then m).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "build_tree.h"
#include "in_process.h"
#include "state/globals.h"
#include "quality/constraint.h"
#include "temp_dir.h"
#include "threads_variable.h"

using namespace geofit;

namespace {

// The update of q and s (copies of n and xs) by c, term by term as defined.
void defined_update(const Constraint& c, real e, real d, std::vector<real>& q, std::vector<real>& s) {
  const std::vector<real> before = q;
  const auto at = [&](long p, long t) { return before[idx(p, t)]; };
  for (long p = 1; p <= n2; ++p) {
    for (int k = 1; k <= c.nh; ++k) s[p] = s[p] - c.h[k] * e * at(p, c.icor[k]) / d;
    for (long t = 1; t <= p; ++t) {
      real sum = 0;
      for (int k = 1; k <= c.nh; ++k)
        for (int mm = 1; mm <= c.nh; ++mm) sum = sum + c.h[k] * at(p, c.icor[k]) * at(t, c.icor[mm]) * c.h[mm] / d;
      q[idx(p, t)] = before[idx(p, t)] - sum;
    }
  }
}

// The 80-bit values only, not the padding of their 16-byte slots.
void expect_bits(const std::vector<real>& expected, const std::vector<real>& got, const std::string& what) {
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (size_t t = 0; t < expected.size(); ++t)
    ASSERT_EQ(std::memcmp(&expected[t], &got[t], 10), 0) << what << ", element " << t << ": expected " << std::hexfloat
                                                         << expected[t] << ", got " << got[t];
}

// Teams of every size up to 5 on 150 stations; the sanitizer build, where the update and the
// reference run several times slower, takes one thread, an even split and an odd one, on 70
// stations (210 rows, still enough for the threads).
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int team_sizes[] = {1, 2, 5};
constexpr int network_stations = 70;
#else
constexpr int team_sizes[] = {1, 2, 3, 4, 5};
constexpr int network_stations = 150;
#endif

// Numbers that no pair of doubles gives back (so the columns are read as 80-bit numbers), and
// zeros of either sign, put into the first column the constraint reads.
enum class Column { as_solved, tiny_element, huge_element, negative_zeros };

struct UpdateCase {
  int16 type;  // 1 plane (nh 12), 2 horizontal distance (4), 3 spatial distance (6), 4 heights (2)
  Column column;
};

const UpdateCase update_cases[] = {
    {1, Column::as_solved},    {2, Column::as_solved},     {3, Column::as_solved},
    {4, Column::as_solved},    {1, Column::tiny_element},  {2, Column::huge_element},
    {3, Column::negative_zeros}, {4, Column::tiny_element},
};

// A free network and fixed coordinates, whose rows and columns in Q are exact zeros. Odd and
// even rows have their last element summed alone or in a pair.
TEST(ConstraintUpdateKernel, GeneratedNetworksGiveTheDefinedBitsOnAnyNumberOfThreads) {
  constexpr int count = network_stations;
  // The side of the generator's square grid: the least whole number whose square holds count.
  constexpr int side = [] { int s = 1; while (s * s < count) ++s; return s; }();
  TempDir dir;
  ASSERT_EQ(std::system((built("bench/gen_net") + " " + std::to_string(count) + " 7 GEN").c_str()), 0);
  const bool saved_plain = plain_kernels;
  for (const char* datum : {"2\n", "1\n1\n7\n2\n1\n0\n"}) {
    plain_kernels = true;
    solve_project("GEN", datum);
    ASSERT_GE(n2, 192);  // the row loop runs on threads from here
    const std::vector<real> n0(n.begin(), n.end()), xs0 = xs;
    long zeros = 0;
    for (long p = 1; p <= n2; ++p) zeros += n0[idx(p, p)] == 0;
    EXPECT_EQ(zeros > 0, datum[0] == '1');
    for (const UpdateCase& uc : update_cases) {
      const std::string trace = std::string("datum ") + datum[0] + ", type " + std::to_string(uc.type) + ", column " +
                                std::to_string(static_cast<int>(uc.column));
      SCOPED_TRACE(trace);
      // Stations of the first two rows of the grid, 300 m apart.
      std::array<int16, 5> points = {0, 1, 2, side + 2, side + 1};
      if (uc.type == 3) points = {0, 1, side + 1, 0, 0};
      if (uc.type == 4) points = {0, 2, side + 2, 0, 0};
      Constraint c;
      ASSERT_TRUE(form_constraint(uc.type, points, 300, c));
      std::vector<real> q = n0, s = xs0;
      const long col = c.icor[1];
      for (long p = 1; p <= n2; p += 37) {
        real& v = q[idx(p, col)];
        if (uc.column == Column::tiny_element) v = std::numeric_limits<real>::denorm_min() * 3;
        if (uc.column == Column::huge_element) v = 1e4000L;
        if (uc.column == Column::negative_zeros) v = -0.0L;
      }
      real d = 0, hx = 0;
      for (int k = 1; k <= c.nh; ++k) {
        hx = hx + c.h[k] * s[c.icor[k]];
        for (int mm = 1; mm <= c.nh; ++mm) d = d + c.h[k] * c.h[mm] * q[idx(c.icor[k], c.icor[mm])];
      }
      const real e = hx - c.b;
      std::vector<real> expected_q = q, expected_s = s;
      defined_update(c, e, d, expected_q, expected_s);
      for (const bool plain : {true, false})
        for (const int threads : team_sizes) {
          const std::string run = std::string(plain ? "plain" : "fast") + " on " + std::to_string(threads);
          ThreadsVariable team(std::to_string(threads));
          plain_kernels = plain;
          n.assign(q.begin(), q.end());
          xs = s;
          constraint_update(c, e, d);
          expect_bits(expected_q, std::vector<real>(n.begin(), n.end()), run + ": Q");
          expect_bits(expected_s, xs, run + ": xs");
          if (plain) break;  // the plain loops run on one thread whatever the count
        }
    }
    clean_up(true);
  }
  plain_kernels = saved_plain;
}

}  // namespace
