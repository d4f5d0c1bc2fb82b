// Packed inversion, plain loops (chol_plain).
//
// The plain loops of the in-place inversion of a packed symmetric positive-definite
// matrix; they define the arithmetic that the fast kernel reproduces bit for bit.
//
// Purpose
//   Replaces the symmetric matrix A of order m, held as its lower triangle by rows in
//   p[1 .. m(m+1)/2], by its inverse: Cholesky factorisation A = L L^T, inversion T = L^-1 of
//   the factor, product A^-1 = T^T T. Three passes on the same storage, no pivoting, no scaling,
//   no storage beyond a few scalars. Every sum starts at 0 and adds its terms in increasing
//   order of its index; the square root is the double-precision one.
// Arguments
//   p  (in/out) element 0 of the packed array; p[1 .. m(m+1)/2] holds A on entry and A^-1 on
//      return. Element 0 and every element behind the matrix are never touched, also on failure.
//   m  (in) order of the matrix, m >= 0; 0 reads and writes nothing
// Failure
//   Returns false when A is not positive definite (pivot_ok fails for a radicand of the
//   factorisation). The factorisation stops there, and p[1 .. m(m+1)/2] then holds a partial
//   factor that must not be used. Returns true otherwise.
#include "solution/kernels.h"

namespace geofit {

// Element (row, col) of the packed storage, col <= row.
static Real10& at(Real10* p, long row, long col) { return p[packed_size(row - 1) + col]; }

// A = L L^T, column by column; columns 1 .. col-1 already hold L, columns col .. m still hold A.
static bool factorise(Real10* p, long order) {
  for (long col = 1; col <= order; ++col) {
    chol_progress(0, col - 1, order);
    real sl = 0;
    for (long t = 1; t < col; ++t) sl += at(p, col, t) * at(p, col, t);
    const real diag = at(p, col, col);
    const real radicand = diag - sl;
    if (!pivot_ok(diag, radicand)) return false;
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
static void invert_factor(Real10* p, long order) {
  for (long col = 1; col <= order; ++col) {
    chol_progress(1, col - 1, order);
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
static void multiply_transposed(Real10* p, long order) {
  for (long row = 1; row <= order; ++row) {
    chol_progress(2, row - 1, order);
    for (long col = 1; col <= row; ++col) {
      real sxx = 0;
      for (long t = row; t <= order; ++t) sxx += at(p, t, row) * at(p, t, col);
      at(p, row, col) = sxx;
    }
  }
}

bool chol_plain(Real10* p, long m) {
  if (!factorise(p, m)) return false;
  invert_factor(p, m);
  multiply_transposed(p, m);
  return true;
}

}  // namespace geofit
