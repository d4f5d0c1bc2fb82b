// The numerical kernels behind the operations of this folder, in two forms that agree bit for
// bit: the plain loops, which are the definition, and the fast kernels, which keep every
// operation and the order of the terms of every sum and take their speed from threads, streaming
// operands and skipping exactly-zero terms. The packed arrays are 1-based: p points to element 0.
#pragma once
#include "platform/console.h"
#include "state/real.h"

namespace geofit {

// Order from which chol uses the fast kernel; below it starting the threads costs more than
// they save (measured on 15 cores: equal at order 96, 2.5 times as fast at 200).
inline constexpr long fast_chol_order = 96;

// Inverts the packed symmetric positive-definite matrix of order m in p[1 .. m(m+1)/2] in place.
// Returns false, leaving a partial factor that must not be used, when it is not positive definite.
// chol_fast runs on `threads` threads, or with 0 on as many as pay for themselves at this order;
// the result does not depend on the number.
bool chol_plain(real* p, long m);
bool chol_fast(real* p, long m, int threads = 0);

// The loop that every long sum of chol_fast runs in: s[a * stride + b] += the sum of
// x[a][j] * y[b][j] over j in [lo, hi), for R rows and C columns (each 1 or 2), each of the R * C
// sums in increasing j, carried side by side in registers. Its 2 x 2 form is the tile whose rate
// from L1 bounds the kernel: the x87 unit multiplies only from its register stack, and a 2 x 2
// tile is the largest whose sums and operands fit the eight registers.
template <int R, int C>
inline void dots(const real* const (&x)[R], const real* const (&y)[C], long lo, long hi, real* s,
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

// The pivot test of the factorisation: the radicand A(k, k) - sum L(k, j)^2 must be clearly
// positive relative to A(k, k); radicand / A(k, k) >= 1 / cond(scaled A), and below 1e-12 it is
// the rounding residue of a singular matrix. A NaN fails as well.
inline bool pivot_ok(real diag, real radicand) { return diag > 0 && radicand > 1e-12L * diag; }

// The progress of the inversion when phase 0 (factorisation), 1 (inversion of the factor) or 2
// (product) has reached column or row k of m, for the steps' outer loops. The phases take about
// a third of the time each (measured at order 6000: 3.8, 4.2 and 4.3 s); within a phase the share
// is that of the multiply-adds of a dense matrix, with x = k / m: 3x^2 - 2x^3 of the
// factorisation and of the product, 1 - (1 - x)^3 of the inversion of the factor.
inline void chol_progress(int phase, long k, long m) {
  const double x = m > 0 ? static_cast<double>(k) / static_cast<double>(m) : 1;
  const double within = phase == 1 ? 1 - (1 - x) * (1 - x) * (1 - x) : x * x * (3 - 2 * x);
  con::progress(static_cast<long>(1e6 * (phase + within)), 3000000);
}

}  // namespace geofit
