// CHOL: in-place inversion of a packed symmetric positive-definite matrix.
//
// Purpose
//   Replaces the symmetric matrix A of order m, held as its lower triangle by rows in
//   n[1 .. m(m+1)/2], by its inverse: Cholesky factorisation A = L L^T, inversion T = L^-1 of
//   the factor, product A^-1 = T^T T. Three passes on the same storage, no pivoting, no scaling,
//   no storage beyond a few scalars. Every sum starts at 0 and adds its terms in increasing
//   order of its index; the square root is the double-precision one.
// Globals read
//   m  order of the matrix (m >= 0); 0 reads and writes nothing
//   n  n[1 .. m(m+1)/2]: lower triangle of A by rows, element (p, q), q <= p, at p(p-1)/2 + q
// Globals written
//   n  n[1 .. m(m+1)/2]: lower triangle of A^-1. Element 0 and every element behind the matrix
//      are never touched, also on failure.
// Failure
//   Returns false when A is not positive definite: a diagonal element A(k, k) <= 0, or a
//   radicand A(k, k) - sum L(k, j)^2 of the factorisation that is not clearly positive relative
//   to A(k, k). The factorisation stops there, and n[1 .. m(m+1)/2] then holds a partial factor
//   that must not be used. Returns true otherwise.
#include "driver/globals.h"
#include "solution/solution.h"

namespace geofit {

// radicand / A(k, k) >= 1 / cond(scaled A); below 1e-12 it is the rounding residue of a singular A.
static constexpr real pivot_tolerance = 1e-12L;

// Element (row, col) of the packed storage, col <= row; p points to element 0.
static real& at(real* p, long row, long col) { return p[packed_size(row - 1) + col]; }

// A = L L^T, column by column; columns 1 .. col-1 already hold L, columns col .. m still hold A.
static bool factorise(real* p, long order) {
  for (long col = 1; col <= order; ++col) {
    real sl = 0;
    for (long t = 1; t < col; ++t) sl += at(p, col, t) * at(p, col, t);
    const real diag = at(p, col, col);
    const real radicand = diag - sl;
    // Written negated so that a NaN on the diagonal fails as well.
    if (!(diag > 0) || !(radicand > pivot_tolerance * diag)) return false;
    at(p, col, col) = dsqrt(radicand);
    for (long row = col + 1; row <= order; ++row) {
      real sll = 0;
      for (long t = 1; t < col; ++t) sll += at(p, row, t) * at(p, col, t);
      at(p, row, col) = (at(p, row, col) - sll) / at(p, col, col);
    }
  }
  return true;
}

// T = L^-1, column by column; row `row` still holds L in columns col .. row while column col
// above it already holds T.
static void invert_factor(real* p, long order) {
  for (long col = 1; col <= order; ++col) {
    at(p, col, col) = 1 / at(p, col, col);
    for (long row = col + 1; row <= order; ++row) {
      real slx = 0;
      for (long t = col; t < row; ++t) slx += at(p, row, t) * at(p, t, col);
      at(p, row, col) = -slx / at(p, row, row);
    }
  }
}

// A^-1 = T^T T, row by row; element (row, col) reads only rows row .. m of T, none of which has
// been overwritten when it is stored.
static void multiply_transposed(real* p, long order) {
  for (long row = 1; row <= order; ++row) {
    for (long col = 1; col <= row; ++col) {
      real sxx = 0;
      for (long t = row; t <= order; ++t) sxx += at(p, t, row) * at(p, t, col);
      at(p, row, col) = sxx;
    }
  }
}

bool chol() {
  const long order = m;
  real* p = n.data();
  if (!factorise(p, order)) return false;
  invert_factor(p, order);
  multiply_transposed(p, order);
  return true;
}

}  // namespace geofit
