// CHOL_ORD: the long check of chol_fast against the plain loops on dense random matrices of every
// order in a range (default 1 .. 3000), with teams of 1 to 4 threads by turns.
//
// Usage
//   chol_orders [FROM TO [WORKERS]]    (default 1 3000, workers: kernel_threads() / 2)
// Purpose
//   `make test` holds the fast kernel against chol_plain on a sampled set of orders; this check
//   takes every order, which the plain loops of chol_plain would need a day for (their column
//   reads of T miss the cache). The reference here is the same loops, term for term and in the
//   same order, on square storage with T kept by columns, so that every sum reads contiguous
//   rows, and with a few independent sums carried side by side: several times as fast. It is
//   itself held against chol_plain on every order up to 300 and on every hundredth order beyond.
//   Orders run side by side on WORKERS threads.
// Output
//   A line per hundred orders and a summary; exit status 1 when any order differs.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "solution/kernels.h"
#include "solution/parallel.h"
#include "dominant_matrix.h"

namespace {

using geofit::real;
using geofit::Real10;

// The plain loops of chol_plain on square storage: a[r * m + c] holds A(r, c) (r >= c, 0-based)
// on entry, L after the factorisation; t[c * m + r] = T(r, c), T = L^-1; the packed A^-1 is
// written to out[1 .. m(m+1)/2]. Every sum starts at 0 and adds its terms in increasing order,
// with the operands of chol_plain in their order; up to four sums of neighbouring elements are
// carried side by side (rows of L, columns of T, elements of a row of A^-1), each on its own.
bool reference(std::vector<real>& a, long m, std::vector<Real10>& out) {
  auto L = [&](long r, long c) -> real& { return a[r * m + c]; };
  for (long col = 0; col < m; ++col) {
    real sl = 0;
    for (long k = 0; k < col; ++k) sl += L(col, k) * L(col, k);
    const real diag = L(col, col);
    const real radicand = diag - sl;
    if (!geofit::pivot_ok(diag, radicand)) return false;
    L(col, col) = geofit::dsqrt(radicand);
    for (long row = col + 1; row < m; row += 4) {
      const int count = static_cast<int>(std::min(4L, m - row));
      real sll[4] = {};
      for (long k = 0; k < col; ++k)
        for (int b = 0; b < count; ++b) sll[b] += L(row + b, k) * L(col, k);
      for (int b = 0; b < count; ++b) L(row + b, col) = (L(row + b, col) - sll[b]) / L(col, col);
    }
  }
  std::vector<real> t(m * m);
  for (long col = 0; col < m; col += 4) {
    const int count = static_cast<int>(std::min(4L, m - col));
    real* tc[4];
    for (int b = 0; b < count; ++b) tc[b] = &t[(col + b) * m];
    // Column col + b is formed from its diagonal down, as in chol_plain; row by row the columns
    // that have started take their sums side by side.
    for (long row = col; row < m; ++row) {
      real slx[4] = {};
      for (long k = col; k < row; ++k)
        for (int b = 0; b < count; ++b)
          if (k >= col + b) slx[b] += L(row, k) * tc[b][k];
      for (int b = 0; b < count; ++b) {
        if (row == col + b) tc[b][row] = 1 / L(row, row);
        if (row > col + b) tc[b][row] = -slx[b] / L(row, row);
      }
    }
  }
  for (long row = 0; row < m; ++row)
    for (long col = 0; col <= row; col += 4) {
      const int count = static_cast<int>(std::min(4L, row + 1 - col));
      real sxx[4] = {};
      for (long k = row; k < m; ++k)
        for (int b = 0; b < count; ++b) sxx[b] += t[row * m + k] * t[(col + b) * m + k];
      for (int b = 0; b < count; ++b) out[geofit::idx(row + 1, col + b + 1)] = sxx[b];
    }
  return true;
}

// The elements of two packed results that differ in their 10 value bytes.
long differing(const std::vector<Real10>& x, const std::vector<Real10>& y) {
  long count = 0;
  for (size_t q = 1; q < x.size(); ++q) count += std::memcmp(&x[q], &y[q], 10) != 0;
  return count;
}

// Empty when chol_fast on `threads` threads gives the reference's bits (and the reference those
// of chol_plain when `plain`); otherwise what differs.
std::string check(long m, int threads, bool plain) {
  const std::vector<Real10> p = dominant_matrix(m, 1000 + m);
  std::vector<real> square(m * m);
  std::vector<Real10> expected(p.size());
  for (long r = 1; r <= m; ++r)
    for (long c = 1; c <= r; ++c) square[(r - 1) * m + (c - 1)] = p[geofit::idx(r, c)];
  const std::string order = "order " + std::to_string(m) + ": ";
  if (!reference(square, m, expected)) return order + "the reference refuses the matrix";
  std::vector<Real10> fast = p;
  if (!geofit::chol_fast(fast.data(), m, threads)) return order + "chol_fast refuses the matrix";
  if (const long d = differing(fast, expected))
    return order + std::to_string(d) + " elements of chol_fast on " + std::to_string(threads) +
           " threads differ from the plain loops";
  std::vector<Real10> slow = p;
  if (plain && (!geofit::chol_plain(slow.data(), m) || differing(slow, expected) != 0))
    return order + "the reference differs from chol_plain";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const long from = argc > 2 ? std::atol(argv[1]) : 1, to = argc > 2 ? std::atol(argv[2]) : 3000;
  const int workers = argc > 3 ? std::atoi(argv[3]) : std::max(1, geofit::kernel_threads() / 2);
  if (from < 1 || to < from || workers < 1) {
    std::fprintf(stderr, "usage: chol_orders [FROM TO [WORKERS]]\n");
    return 2;
  }
  // The largest orders first, so that the workers finish together.
  std::atomic<long> next{to};
  std::atomic<long> failed{0}, done{0};
  std::mutex print;
  std::vector<std::thread> team;
  for (int w = 0; w < workers; ++w)
    team.emplace_back([&] {
      for (long m = next--; m >= from; m = next--) {
        const bool plain = m <= 300 || m % 100 == 0;
        const std::string fault = check(m, 1 + static_cast<int>(m % 4), plain);
        std::lock_guard<std::mutex> lock(print);
        if (!fault.empty()) {
          std::printf("%s\n", fault.c_str());
          ++failed;
        }
        if (++done % 100 == 0) {
          std::printf("%ld orders checked, %ld differing\n", done.load(), failed.load());
          std::fflush(stdout);
        }
      }
    });
  for (auto& t : team) t.join();
  std::printf("orders %ld .. %ld: %ld checked, %ld differing\n", from, to, done.load(), failed.load());
  return failed == 0 ? 0 : 1;
}
