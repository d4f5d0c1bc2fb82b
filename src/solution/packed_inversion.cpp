// Packed inversion (chol).
//
// In-place inversion of a packed symmetric positive-definite matrix.
//
// Purpose
//   Replaces the symmetric matrix A of order m, held as its lower triangle by rows in
//   n[1 .. m(m+1)/2], by its inverse: Cholesky factorisation A = L L^T, inversion T = L^-1 of
//   the factor, product A^-1 = T^T T, every sum in increasing order of its index and the square
//   root in double precision. The threaded kernel (chol_fast) gives the same bits as the plain
//   loops (chol_plain) and serves every order from fast_chol_order on; a build with
//   GEOFIT3_PLAIN_KERNELS uses the plain loops throughout.
// Globals read
//   m  order of the matrix (m >= 0); 0 reads and writes nothing
//   n  n[1 .. m(m+1)/2]: lower triangle of A by rows, element (p, q), q <= p, at p(p-1)/2 + q
// Globals written
//   n  n[1 .. m(m+1)/2]: lower triangle of A^-1. Element 0 and every element behind the matrix
//      are never touched, also on failure.
// Failure
//   Returns false when A is not positive definite: a diagonal element A(k, k) <= 0, or a
//   radicand A(k, k) - sum L(k, j)^2 of the factorisation that is not clearly positive relative
//   to A(k, k). n[1 .. m(m+1)/2] then holds a partial factor that must not be used. Returns true
//   otherwise.
#include "platform/console.h"
#include "state/globals.h"
#include "solution/kernels.h"
#include "solution/solution.h"

namespace geofit {

bool chol() {
  con::ProgressStep step("inverting the normal equations");
  const long order = m;
  Real10* p = n.data();
  return plain_kernels || order < fast_chol_order ? chol_plain(p, order) : chol_fast(p, order);
}

}  // namespace geofit
