// The numerical kernels behind the operations of this folder, in two forms that agree bit for
// bit: the plain loops, which are the definition, and the fast kernels, which keep every
// operation and the order of the terms of every sum and take their speed from threads, streaming
// operands and skipping exactly-zero terms. The packed arrays are 1-based: p points to element 0.
#pragma once
#include <cmath>
#include <type_traits>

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
bool chol_plain(Real10* p, long m);
bool chol_fast(Real10* p, long m, int threads = 0);

// An 80-bit number as the exact sum hi + lo of two doubles, hi the nearest double to it. The x87
// unit loads an 80-bit number (fld m80) in about four cycles on this kind of machine, and a
// double and the sum with a second one (fld m64, fadd m64) in about one each, so operands that
// many tiles read are copied once in this form.
struct Split {
  double hi, lo;
};

inline real value(real v) { return v; }
inline real value(const Real10& v) { return v; }
inline real value(const Split& pair) { return static_cast<real>(pair.hi) + static_cast<real>(pair.lo); }

// Splits v into pair; false when no such pair gives back v exactly, sign of zero included: v
// infinite or NaN, beyond the largest double, or so small that lo falls below the doubles.
inline bool split_exactly(real v, Split& pair) {
  pair.hi = static_cast<double>(v);
  const real rest = v - static_cast<real>(pair.hi);
  // hi + (-0) keeps the sign of a zero v, hi + (+0) would turn -0 into +0.
  pair.lo = rest == 0 ? std::copysign(0.0, pair.hi) : static_cast<double>(rest);
  const real back = value(pair);
  return back == v && std::signbit(back) == std::signbit(v);
}

// The 2 x 2 tile of `dots` with one or both operand pairs split (split_tiles.cpp): t[2a + b] +=
// the sum of x_a[j] * y_b[j] over j in [0, n), n > 0, in increasing j, all four sums on the
// register stack. The compiler's own code for this loop parks a sum in memory.
void tile22(const Real10* x0, const Real10* x1, const Split* y0, const Split* y1, long n, real* t);
void tile22(const real* x0, const real* x1, const Split* y0, const Split* y1, long n, real* t);
void tile22(const Split* x0, const Split* x1, const real* y0, const real* y1, long n, real* t);
void tile22(const Split* x0, const Split* x1, const Split* y0, const Split* y1, long n, real* t);

// The loop that every long sum of chol_fast runs in: sums[p * stride + q] += the sum of
// left[p][e] * right[q][e] over e in [lo, hi), for R rows and C columns (each 1 or 2), each of the
// R * C sums in increasing e, carried side by side in registers. The operands are 80-bit numbers,
// padded or packed, or their exact splits (X, Y: real, Real10 or Split), and so are the sums (S:
// real or Real10); either way a product is that of the same two 80-bit numbers. Its 2 x 2 form is
// the tile: the x87 unit multiplies only from its register stack, and a 2 x 2 tile is the largest
// whose sums and operands fit the eight registers. With 80-bit operands on both sides the tile's
// rate is that of its four fld m80 a step; with one side split it runs about 1.6 times as fast.
template <int R, int C, typename X = real, typename Y = real, typename S = real>
inline void dots(const X* const (&left)[R], const Y* const (&right)[C], long lo, long hi, S* sums,
                 long stride) {
  if constexpr (R == 2 && C == 2 && (std::is_same_v<X, Split> || std::is_same_v<Y, Split>)) {
    if (lo >= hi) return;
    real t[4] = {sums[0], sums[1], sums[stride], sums[stride + 1]};
    tile22(left[0] + lo, left[1] + lo, right[0] + lo, right[1] + lo, hi - lo, t);
    sums[0] = t[0], sums[1] = t[1], sums[stride] = t[2], sums[stride + 1] = t[3];
  } else {
    real t[R][C];
    for (int p = 0; p < R; ++p)
      for (int q = 0; q < C; ++q) t[p][q] = sums[p * stride + q];
    for (long e = lo; e < hi; ++e) {
      real lv[R], rv[C];
      for (int p = 0; p < R; ++p) lv[p] = value(left[p][e]);
      for (int q = 0; q < C; ++q) rv[q] = value(right[q][e]);
      for (int p = 0; p < R; ++p)
        for (int q = 0; q < C; ++q) t[p][q] += lv[p] * rv[q];
    }
    for (int p = 0; p < R; ++p)
      for (int q = 0; q < C; ++q) sums[p * stride + q] = t[p][q];
  }
}

// The pivot test of the factorisation: the radicand A(k, k) - sum L(k, j)^2 must be clearly
// positive relative to A(k, k); radicand / A(k, k) >= 1 / cond(scaled A), and below 1e-12 it is
// the rounding residue of a singular matrix. A NaN fails as well.
inline bool pivot_ok(real diag, real radicand) { return diag > 0 && radicand > 1e-12L * diag; }

// The progress of the inversion when phase 0 (factorisation), 1 (inversion of the factor) or 2
// (product) has reached column or row `step` of `order`, for the steps' outer loops. The phases
// take about a third of the time each (measured at order 6000: 3.8, 4.2 and 4.3 s); within a
// phase the share is that of the multiply-adds of a dense matrix, with f = step / order:
// 3f^2 - 2f^3 of the factorisation and of the product, 1 - (1 - f)^3 of the inversion of the factor.
inline void chol_progress(int phase, long step, long order) {
  const double f = order > 0 ? static_cast<double>(step) / static_cast<double>(order) : 1;
  const double within = phase == 1 ? 1 - (1 - f) * (1 - f) * (1 - f) : f * f * (3 - 2 * f);
  con::progress(static_cast<long>(1e6 * (phase + within)), 3000000);
}

}  // namespace geofit
