// Packed inversion, threaded kernel (chol_fast).
//
// The threaded in-place inversion of a packed symmetric positive-definite matrix.
//
// Purpose
//   Computes what chol_plain computes, bit for bit: A = L L^T, T = L^-1, A^-1 = T^T T on the
//   packed lower triangle by rows. Every element is formed by the same operations as in the
//   plain loops and every sum adds the same terms in the same increasing order, starting at 0;
//   an 80-bit partial sum parked in memory between two stretches of terms comes back unchanged.
//   The speed comes from
//   - threads over elements that do not depend on each other (rows of a panel of the factor,
//     columns of T, tiles of the product), step by step;
//   - operands that stream: rows of L, private column buffers of T, and strips of T copied
//     side by side for the product;
//   - four sums per pass over the operands (two rows by two columns), which halves the loads
//     of 80-bit numbers and keeps four independent additions in flight;
//   - no terms in front of a row's profile: L(i, j) is zero for j before the first non-zero
//     A(i, j), and a zero product leaves a sum that started at +0 unchanged, as long as the
//     other factor is finite. In the factorisation it is whenever the pivots pass (an infinite
//     or NaN element of a row makes the pivot of that row fail in both kernels); in the
//     inversion a column of T that overflows keeps every term from then on.
// Arguments
//   p        (in/out) element 0 of the packed array; p[1 .. m(m+1)/2] holds A on entry and A^-1
//            on return. Element 0 and every element behind the matrix are never touched.
//   m        (in) order of the matrix, m >= 0
//   threads  (in) threads to run on; 0: the hardware's (at most 16), fewer for small orders
// Extra storage
//   O(threads * m) buffers: the profile, column buffers of T for one step, one block of rows of
//   the product, and the copied strips of each thread.
// Failure
//   Returns false exactly when chol_plain does: the pivots before the first failing one are the
//   same numbers, and the first failing one fails here too. p then holds a partial factor that
//   must not be used. A thread that cannot be started throws std::system_error before p changes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "solution/kernels.h"
#include "solution/parallel.h"

namespace geofit {
namespace {

constexpr long panel = 32;       // columns of L formed per parallel step, even
constexpr long stretch = 256;    // terms of a long sum taken at a time, operands kept in cache
constexpr long group_pairs = 2;  // pairs of columns of T formed side by side by one member
constexpr long out_rows = 64;    // rows of A^-1 formed per parallel step
constexpr long tile_rows = 16;   // rows of one tile of the product, even
constexpr long tile_cols = 32;   // columns of one tile of the product, even
constexpr long strip_len = 256;  // rows of T copied side by side at a time for the product
// Distance of two copied columns; the padding keeps them off the same cache sets.
constexpr long strip_pitch = strip_len + 4;

// Row r of the packed matrix: row(p, r)[c] is element (r, c), c = 1 .. r.
real* row(real* p, long r) { return p + packed_size(r - 1); }

// Calls fn.template operator()<R, C>() for the shape rows x cols, each 1 or 2.
template <typename F>
void shaped(long rows, long cols, F&& fn) {
  if (rows >= 2 && cols >= 2)
    fn.template operator()<2, 2>();
  else if (rows >= 2)
    fn.template operator()<2, 1>();
  else if (cols >= 2)
    fn.template operator()<1, 2>();
  else
    fn.template operator()<1, 1>();
}

// s[a * stride + b] += sum of x[a][j] * y[b][j] over j in [lo, hi), each of the R * C sums in
// increasing j, carried side by side in registers.
template <int R, int C>
void dots(const real* const (&x)[R], const real* const (&y)[C], long lo, long hi, real* s,
          long stride) {
  real t[R][C];
  for (int a = 0; a < R; ++a)
    for (int b = 0; b < C; ++b) t[a][b] = s[a * stride + b];
  for (long j = lo; j < hi; ++j) {
    real u[R], v[C];
    for (int a = 0; a < R; ++a) u[a] = x[a][j];
    for (int b = 0; b < C; ++b) v[b] = y[b][j];
    for (int a = 0; a < R; ++a)
      for (int b = 0; b < C; ++b) t[a][b] += u[a] * v[b];
  }
  for (int a = 0; a < R; ++a)
    for (int b = 0; b < C; ++b) s[a * stride + b] = t[a][b];
}

// f[r] = first column of row r of A that is not zero (r for a row that is zero up to its
// diagonal); L(r, j) = A(r, j) is zero for every j < f[r].
std::vector<long> profile(Team& team, real* p, long m) {
  std::vector<long> f(m + 1);
  const long rows = 256;
  team.run((m + rows - 1) / rows, [&](long item, int) {
    for (long r = 1 + item * rows; r <= std::min(m, (item + 1) * rows); ++r) {
      const real* a = row(p, r);
      long c = 1;
      while (c < r && a[c] == 0) ++c;
      f[r] = c;
    }
  });
  return f;
}

// ---- Factorisation A = L L^T --------------------------------------------------------------

// Adds to the sums s[a * stride + b] of the tile of the R rows from i and the C columns from k
// (k + C <= i) the terms L(i + a, j) L(k + b, j), j in [j0, j1), that are not in front of the
// profiles.
template <int R, int C>
void factor_sums(real* p, const long* f, long i, long k, long j0, long j1, real* s, long stride) {
  const real* x[R];
  const real* y[C];
  long fx = f[i], fy = f[k];
  for (int a = 0; a < R; ++a) {
    x[a] = row(p, i + a);
    fx = std::min(fx, f[i + a]);
  }
  for (int b = 0; b < C; ++b) {
    y[b] = row(p, k + b);
    fy = std::min(fy, f[k + b]);
  }
  dots<R, C>(x, y, std::max({j0, fx, fy}), j1, s, stride);
}

// Completes the tile: the terms of columns k0 .. k-1, then L(i + a, k), the last term of
// column k + 1 and L(i + a, k + 1).
template <int R, int C>
void factor_finish(real* p, const long* f, long i, long k, long k0, real* s, long stride) {
  real* x[R];
  long fx = f[i];
  for (int a = 0; a < R; ++a) {
    x[a] = row(p, i + a);
    fx = std::min(fx, f[i + a]);
  }
  if (fx >= k + C) return;  // in front of every row's profile: L keeps the zeros of A
  factor_sums<R, C>(p, f, i, k, k0, k, s, stride);
  const real* y[C];
  for (int b = 0; b < C; ++b) y[b] = row(p, k + b);
  for (int a = 0; a < R; ++a) x[a][k] = (x[a][k] - s[a * stride]) / y[0][k];
  if (C == 2) {
    for (int a = 0; a < R; ++a) {
      s[a * stride + C - 1] += x[a][k] * y[C - 1][k];
      x[a][k + 1] = (x[a][k + 1] - s[a * stride + C - 1]) / y[C - 1][k + 1];
    }
  }
}

// L(i, k) for the rows i in [lo, hi) and the columns k in [k0, k1) of one panel, k1 <= lo,
// hi - lo and k1 - k0 at most `panel`. Rows k0 .. k1-1 hold L up to their diagonal. The sums
// over the columns before the panel go stretch by stretch, every pair of rows meeting every
// pair of panel rows while the stretch is in the cache; they then go on inside the panel.
void factor_rows(real* p, const long* f, long lo, long hi, long k0, long k1) {
  real s[panel * panel];
  const long stride = k1 - k0;
  std::fill_n(s, (hi - lo) * stride, real(0));
  auto tiles = [&](auto&& step) {
    for (long i = lo; i < hi; i += 2)
      for (long k = k0; k < k1; k += 2)
        shaped(hi - i, k1 - k, [&]<int R, int C>() {
          step.template operator()<R, C>(i, k, s + (i - lo) * stride + (k - k0));
        });
  };
  for (long j0 = 1; j0 < k0; j0 += stretch) {
    const long j1 = std::min(j0 + stretch, k0);
    tiles([&]<int R, int C>(long i, long k, real* t) {
      factor_sums<R, C>(p, f, i, k, j0, j1, t, stride);
    });
  }
  tiles([&]<int R, int C>(long i, long k, real* t) {
    factor_finish<R, C>(p, f, i, k, k0, t, stride);
  });
}

// L(r, r) from the finished row r of L; false when the pivot test fails.
bool factor_diagonal(real* p, const long* f, long r) {
  const real* x[1] = {row(p, r)};
  real s = 0;
  dots<1, 1>(x, x, f[r], r, &s, 1);
  const real diag = x[0][r];
  const real radicand = diag - s;
  if (!pivot_ok(diag, radicand)) return false;
  row(p, r)[r] = dsqrt(radicand);
  return true;
}

// Rows k0 .. k1-1 of L in the columns from k0 up to the diagonal, the pivots in increasing
// order; columns before k0 already hold L. False at the first pivot that fails.
bool factor_diagonal_block(real* p, const long* f, long k0, long k1) {
  for (long r = k0; r < k1; r += 2) {
    const long hi = std::min(r + 2, k1);
    factor_rows(p, f, r, hi, k0, r);
    if (!factor_diagonal(p, f, r)) return false;
    if (hi == r + 2) {
      factor_rows(p, f, r + 1, r + 2, r, r + 1);
      if (!factor_diagonal(p, f, r + 1)) return false;
    }
  }
  return true;
}

// Panel by panel of columns: the rows below a finished panel take its columns in parallel, and
// the member that forms the rows of the next panel goes on to its diagonal block, so that the
// next step finds it ready.
bool factorise(Team& team, real* p, const long* f, long m) {
  if (!factor_diagonal_block(p, f, 1, std::min(1 + panel, m + 1))) return false;
  for (long k0 = 1; k0 + panel <= m; k0 += panel) {
    chol_progress(0, k0 - 1, m);
    const long k1 = k0 + panel;
    std::atomic<bool> ok{true};
    team.run((m - k1 + panel) / panel, [&](long item, int) {
      const long lo = k1 + item * panel, hi = std::min(lo + panel, m + 1);
      factor_rows(p, f, lo, hi, k0, k1);
      if (item == 0 && !factor_diagonal_block(p, f, k1, hi)) ok = false;
    });
    if (!ok) return false;
  }
  return true;
}

// ---- Inversion of the factor T = L^-1 -----------------------------------------------------

// Columns of T formed side by side by one member: t[c][j] = T(j, k + c) for the columns
// k .. k1-1, from L alone. k1 - k is even unless k1 = m + 1, so that a single column has no
// row below its diagonal.
struct Columns {
  real* p;
  const long* f;
  long m, k, k1;
  real* const* t;
  bool finite[group_pairs];  // every T so far in the pair is finite: terms may be skipped
};

// The sums s[a * 2 + b] of rows i + a (R rows) in the C columns kq + b of pair q, kq = k + 2q
// < i, run over j in [kq + b, i + a) in three parts: the first term j = kq of column kq; the
// terms from kq + 1 on, stretch by stretch, without those in front of the rows' profile while
// the pair is finite; and, for row i + 1, the last term j = i once T(i, .) is known.
template <int R, int C>
void invert_first_term(const Columns& w, long i, long q, real* s) {
  const long kq = w.k + 2 * q;
  for (int a = 0; a < R; ++a) s[a * 2] += row(w.p, i + a)[kq] * w.t[2 * q][kq];
}

template <int R, int C>
void invert_sums(const Columns& w, long i, long q, long j0, long j1, real* s) {
  const long kq = w.k + 2 * q;
  const real* x[R];
  const real* y[C];
  long fx = w.f[i];
  for (int a = 0; a < R; ++a) {
    x[a] = row(w.p, i + a);
    fx = std::min(fx, w.f[i + a]);
  }
  for (int b = 0; b < C; ++b) y[b] = w.t[2 * q + b];
  const long start = std::max(j0, w.finite[q] ? std::max(kq + 1, fx) : kq + 1);
  dots<R, C>(x, y, start, j1, s, 2);
}

// T(i + a, kq + b) of pair q from its sums, and whether the pair is still finite.
template <int R, int C>
void invert_finish(Columns& w, long i, long q, real* s) {
  const real* x[R];
  for (int a = 0; a < R; ++a) x[a] = row(w.p, i + a);
  real* const* t = w.t + 2 * q;
  for (int b = 0; b < C; ++b) t[b][i] = -s[b] / x[0][i];
  if (R == 2) {
    for (int b = 0; b < C; ++b) {
      s[2 + b] += x[R - 1][i] * t[b][i];
      t[b][i + 1] = -s[2 + b] / x[R - 1][i + 1];
    }
  }
  for (int a = 0; a < R; ++a)
    for (int b = 0; b < C; ++b) w.finite[q] = w.finite[q] && std::isfinite(t[b][i + a]);
}

// The pair of C columns from kq = i: T(kq, kq), and for two columns T(kq + 1, kq) and
// T(kq + 1, kq + 1).
template <int C>
void invert_start(Columns& w, long q) {
  const long kq = w.k + 2 * q;
  real* const* t = w.t + 2 * q;
  t[0][kq] = 1 / row(w.p, kq)[kq];
  if (C == 2) {
    const real* x = row(w.p, kq + 1);
    real s = 0;
    s += x[kq] * t[0][kq];
    t[0][kq + 1] = -s / x[kq + 1];
    t[1][kq + 1] = 1 / x[kq + 1];
  }
  w.finite[q] = true;
  for (int b = 0; b < C; ++b)
    for (long j = kq + b; j < kq + C; ++j) w.finite[q] = w.finite[q] && std::isfinite(t[b][j]);
}

// Row pair by row pair down the columns k .. k1-1; every row pair meets every pair of columns
// stretch by stretch, so that the stretch of the two rows of L stays in the cache.
void invert_columns(Columns& w) {
  const long pairs = (w.k1 - w.k + 1) / 2;
  for (long i = w.k; i <= w.m; i += 2) {
    const long rows = std::min(2L, w.m - i + 1);
    real s[group_pairs][4] = {};
    long active = 0;  // pairs q < active have their columns start above row i
    while (active < pairs && w.k + 2 * active < i) ++active;
    auto each = [&](auto&& step) {
      for (long q = 0; q < active; ++q)
        shaped(rows, w.k1 - (w.k + 2 * q),
               [&]<int R, int C>() { step.template operator()<R, C>(q); });
    };
    each([&]<int R, int C>(long q) { invert_first_term<R, C>(w, i, q, s[q]); });
    for (long j0 = w.k + 1; j0 < i; j0 += stretch) {
      const long j1 = std::min(j0 + stretch, i);
      each([&]<int R, int C>(long q) { invert_sums<R, C>(w, i, q, j0, j1, s[q]); });
    }
    each([&]<int R, int C>(long q) { invert_finish<R, C>(w, i, q, s[q]); });
    if (active < pairs && w.k + 2 * active == i) {
      if (w.k1 - i >= 2)
        invert_start<2>(w, active);
      else
        invert_start<1>(w, active);
    }
  }
}

// Step by step over blocks of consecutive columns: each group of columns is formed in parallel
// into buffers, from L alone, and the block is written back when all of it is done, since the
// columns before it still read L in these columns.
void invert_factor(Team& team, real* p, const long* f, long m) {
  const long group = 2 * group_pairs;
  const long width = 2 * group * team.size();  // two groups a member, for balance
  const long stride = m + 1;
  std::vector<real> buffer(width * stride);
  std::vector<real*> t(width);
  for (long c = 0; c < width; ++c) t[c] = buffer.data() + c * stride;
  for (long k0 = 1; k0 <= m; k0 += width) {
    chol_progress(1, k0 - 1, m);
    const long k1 = std::min(k0 + width, m + 1);
    team.run((k1 - k0 + group - 1) / group, [&](long item, int) {
      Columns w{p,
                f,
                m,
                k0 + item * group,
                std::min(k0 + (item + 1) * group, k1),
                t.data() + item * group,
                {}};
      invert_columns(w);
    });
    const long rows = 64;
    team.run((m - k0 + rows) / rows, [&](long item, int) {
      for (long i = k0 + item * rows; i <= std::min(m, k0 + (item + 1) * rows - 1); ++i) {
        real* x = row(p, i);
        for (long c = k0; c < std::min(k1, i + 1); ++c) x[c] = t[c - k0][i];
      }
    });
  }
}

// ---- Product A^-1 = T^T T -----------------------------------------------------------------

// Copy of T(r, c0 + q), r in [r0, r1), into s[q * strip_pitch + r - r0] for q < count; zero
// above the diagonal of T.
void copy_strip(real* p, long r0, long r1, long c0, long count, real* s) {
  for (long r = r0; r < r1; ++r) {
    const real* x = row(p, r);
    for (long q = 0; q < count; ++q) {
      real* d = s + q * strip_pitch + (r - r0);
      if (c0 + q <= r)
        std::memcpy(d, x + c0 + q, sizeof(real));
      else
        *d = 0;
    }
  }
}

// One tile of a block of rows [i0, i1) of A^-1: rows [a0, a1), columns [j0, j1), j1 <= a1,
// the sums over r in [i, m] of T(r, i) T(r, j) accumulated in the block buffer.
struct Tile {
  real* p;
  long m, i0, a0, a1, j0, j1;
  real* out;  // out[(i - i0) * stride + j] = element (i, j) of A^-1
  long stride;
  real* sa;  // copied strip of T(., a0 .. a1-1)
  real* sb;  // copied strip of T(., j0 .. j1-1)
};

// The terms r in [r0, r1) of the R x C elements from (i, j); r0 <= i for the first stretch only.
template <int R, int C>
void product_sums(const Tile& w, long i, long j, long r0, long r1) {
  real* s = w.out + (i - w.i0) * w.stride + j;
  const real* x[R];
  const real* y[C];
  for (int a = 0; a < R; ++a) x[a] = w.sa + (i + a - w.a0) * strip_pitch;
  for (int b = 0; b < C; ++b) y[b] = w.sb + (j + b - w.j0) * strip_pitch;
  if (r0 <= i) {  // the first term of row i, r = i
    for (int b = 0; b < C; ++b) s[b] += x[0][i - r0] * y[b][i - r0];
  }
  dots<R, C>(x, y, std::max(r0, i + 1) - r0, r1 - r0, s, w.stride);
}

void product_tile(const Tile& w) {
  for (long i = w.a0; i < w.a1; ++i)
    for (long j = w.j0; j < w.j1; ++j) w.out[(i - w.i0) * w.stride + j] = 0;
  for (long r0 = w.a0; r0 <= w.m; r0 += strip_len) {
    const long r1 = std::min(r0 + strip_len, w.m + 1);
    copy_strip(w.p, r0, r1, w.a0, w.a1 - w.a0, w.sa);
    copy_strip(w.p, r0, r1, w.j0, w.j1 - w.j0, w.sb);
    for (long i = w.a0; i < w.a1; i += 2)
      for (long j = w.j0; j < std::min(w.j1, i + 2); j += 2)
        shaped(w.a1 - i, w.j1 - j, [&]<int R, int C>() { product_sums<R, C>(w, i, j, r0, r1); });
  }
}

// Block by block of rows of A^-1: the tiles of a block are formed in parallel into a buffer and
// the block is written over rows i0 .. i1-1 of T when all of it is done, since its own tiles
// still read those rows.
void multiply_transposed(Team& team, real* p, long m) {
  const long stride = m + 1;
  std::vector<real> out(out_rows * stride);
  std::vector<std::vector<real>> strips(team.size(),
                                        std::vector<real>((tile_rows + tile_cols) * strip_pitch));
  for (long i0 = 1; i0 <= m; i0 += out_rows) {
    chol_progress(2, i0 - 1, m);
    const long i1 = std::min(i0 + out_rows, m + 1);
    const long bands = (i1 - i0 + tile_rows - 1) / tile_rows;
    const long columns = (i1 - 1 + tile_cols - 1) / tile_cols;
    team.run(bands * columns, [&](long item, int member) {
      Tile w;
      w.p = p;
      w.m = m;
      w.i0 = i0;
      w.a0 = i0 + (item % bands) * tile_rows;
      w.a1 = std::min(w.a0 + tile_rows, i1);
      w.j0 = 1 + (item / bands) * tile_cols;
      w.j1 = std::min(w.j0 + tile_cols, w.a1);
      if (w.j0 >= w.j1) return;  // above the diagonal
      w.out = out.data();
      w.stride = stride;
      w.sa = strips[member].data();
      w.sb = w.sa + tile_rows * strip_pitch;
      product_tile(w);
    });
    team.run(i1 - i0, [&](long item, int) {
      const long i = i0 + item;
      real* x = row(p, i);
      const real* o = out.data() + item * stride;
      for (long j = 1; j <= i; ++j) x[j] = o[j];
    });
  }
}

}  // namespace

bool chol_fast(real* p, long m, int threads) {
  if (m <= 0) return true;
  // Starting a thread costs about as much as the work of 50 rows of a small matrix.
  Team team(threads > 0 ? threads : static_cast<int>(std::min<long>(kernel_threads(), 1 + m / 50)));
  const std::vector<long> f = profile(team, p, m);
  if (!factorise(team, p, f.data(), m)) return false;
  invert_factor(team, p, f.data(), m);
  multiply_transposed(team, p, m);
  return true;
}

}  // namespace geofit
