// Constraint update (constraint_update).
//
// The rank-one update of the solution and its cofactor matrix by one added constraint.
//
// Purpose
//   Adds the condition h . Delta = b to the solved least-squares problem without solving it
//   again. With e = h . xs - b the misclosure of the current solution and d = h Q h^T:
//     xs <- xs - Q h^T e / d,   Q <- Q - Q h^T h Q / d.
//   For every unknown p = 1 .. n2 and every k = 1 .. nh in turn, xs[p] loses
//   h[k] e Q(p, icor[k]) / d, and dn(p, q) gains h[k] Q(p, icor[k]) Q(q, icor[m]) h[m] / d for
//   q = 1 .. p, m = 1 .. nh; dn is subtracted from Q so that every term uses the Q of before
//   the update. Afterwards h . xs = b and Q h^T = 0, so later constraints keep this one.
// Inputs
//   c  nh, h[1 .. nh], icor[1 .. nh]; e  the misclosure h . xs - b (cm); d  h Q h^T > 0
// Globals read and written
//   xs[1 .. n2]  coordinate corrections (cm)
//   n[1 .. n2v]  cofactor matrix Q of the coordinate unknowns, packed; the orientation rows
//                behind it are not touched
// Fast form
//   The rows p are formed in parallel (for_rows: many more rows than threads, each taken by
//   whichever thread is free): every term uses the Q of before the update, which the columns
//   Q(., icor[m]) copied first provide, so each row of Q can be changed in place as soon as its
//   own elements are summed. Each element dn(p, q) is summed in a register over k and m in the
//   order above, from 0, and then subtracted; the product h[k] Q(p, icor[k]) that opens each of
//   its terms is formed once per row. No array of the size of Q is needed.
//   Every term needs its own x87 division, which sets the pace only when the operands load
//   faster than an 80-bit load (fld m80 takes about as long as the division): so the columns and
//   h are read as their exact splits into two doubles (solution/kernels.h), when every one of
//   them splits, and two elements (p, q), (p, q + 1) are summed side by side, each in its own
//   order, sharing the loads of h[m] and h[k] Q(p, icor[k]). The plain loops sum one element at a
//   time from the 80-bit numbers.
// Failure
//   None: the extra storage is nh (n2 + 1) reals and as many pairs of doubles.
#include <array>
#include <vector>

#include "state/globals.h"
#include "quality/constraint.h"
#include "solution/kernels.h"
#include "solution/row_loops.h"

namespace geofit {

namespace {

// The sums dn(p, q + j), j < C, side by side, each over k and m in the order of the plain loop:
// hq[kk] = h[kk] Q(p, icor[kk]); col[(q + j) * nh + mm - 1] = Q(q + j, icor[mm]) and h[mm] as
// 80-bit numbers or their exact splits (V: real or Split).
template <int C, typename V>
void sums(const std::array<real, 13>& hq, const V* col, const V* h, int16 nh, real d, long q, real (&t)[C]) {
  for (int j = 0; j < C; ++j) t[j] = 0;
  const V* qq = &col[q * nh - 1];
  for (int16 kk = 1; kk <= nh; ++kk) {
    const real hk = hq[kk];
    for (int16 mm = 1; mm <= nh; ++mm) {
      const real hm = value(h[mm]);
      for (int j = 0; j < C; ++j) t[j] = t[j] + hk * value(qq[j * nh + mm]) * hm / d;
    }
  }
}

}  // namespace

void constraint_update(const Constraint& c, real e, real d) {
  const int16 nh = c.nh;
  // qcol[q * nh + mm - 1] = Q(q, icor[mm]) of before the update; qsplit the same split, and
  // hsplit h, when every one of them splits exactly.
  std::vector<real> qcol((n2 + 1L) * nh);
  for (long q = 1; q <= n2; ++q)
    for (int16 mm = 1; mm <= nh; ++mm) qcol[q * nh + mm - 1] = n[idx(q, c.icor[mm])];
  std::vector<Split> qsplit;
  std::array<Split, 13> hsplit{};
  if (!plain_kernels) {
    bool exact = true;
    for (int16 mm = 1; mm <= nh; ++mm) exact = exact && split_exactly(c.h[mm], hsplit[mm]);
    qsplit.resize(exact ? qcol.size() : 0);
    for (size_t t = nh; t < qsplit.size(); ++t)
      if (!split_exactly(qcol[t], qsplit[t])) {
        qsplit.clear();
        break;
      }
  }
  for_rows(n2, [&](long p) {
    const real* qp = &qcol[p * nh - 1];  // qp[kk] = Q(p, icor[kk])
    std::array<real, 13> hq;              // hq[kk] = h[kk] Q(p, icor[kk])
    for (int16 kk = 1; kk <= nh; ++kk) {
      xs[p] = xs[p] - c.h[kk] * e * qp[kk] / d;
      hq[kk] = c.h[kk] * qp[kk];
    }
    Real10* row = &n[packed_size(p - 1)];
    long q = 1;
    if (!plain_kernels)
      for (; q < p; q += 2) {
        real t[2];
        if (qsplit.empty())
          sums(hq, qcol.data(), c.h.data(), nh, d, q, t);
        else
          sums(hq, qsplit.data(), hsplit.data(), nh, d, q, t);
        row[q] = row[q] - t[0];
        row[q + 1] = row[q + 1] - t[1];
      }
    for (; q <= p; ++q) {
      real t[1];
      sums(hq, qcol.data(), c.h.data(), nh, d, q, t);
      row[q] = row[q] - t[0];
    }
  }, RowWork::growing);
}

}  // namespace geofit
