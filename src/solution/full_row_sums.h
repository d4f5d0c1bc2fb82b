// FULL_ROW_SUMS: sums over whole rows of a packed symmetric matrix, on the threads of the kernels.
//
// Purpose
//   For every p = 1 .. order and t = 0 .. A - 1, the sum over q = 1 .. order, in increasing q,
//   of the terms term(q, M(p, q), t): the terms q <= p read from row p itself, the terms q > p
//   from column p of the rows below.
//   - Mode::one_sum: one sum from 0 over all q; out[A p + t] = the sum.
//   - Mode::two_sums: the terms q <= p and the terms q > p summed apart, each from 0, and
//     out[A p + t] = the first + the second.
//   Every sum adds the same terms in the same order as the plain loop over q, whichever thread
//   forms it, so the result has the same bits.
// How it reaches its rate
//   - The sums stay in registers: every index into them is a constant (each_of), since a sum
//     kept in memory costs an 80-bit store and load a term (fstpt, fldt), more than the term.
//   - G rows (or columns) are summed side by side, G A <= 5 independent sums that hide the
//     latency of the additions and share the loads of term's own operands of q.
//   - The matrix goes by blocks of `block` rows, each a task of for_rows: first the block's rows
//     up to their diagonals, then its columns below, group by group, the strip of the block's
//     columns staying in the cache from one group to the next. A block costs about the same
//     wherever it lies (p terms from its rows, order - p from its columns).
//   - Down a column every row is a new cache line at a stride that grows, which the processor's
//     prefetcher does not follow: the loop asks for the line `ahead` rows on.
// Arguments
//   packed (in) element 0 of the packed matrix: element (r, c), c <= r, at packed[r (r - 1) / 2 + c]
//   order  (in) order of the matrix, >= 0
//   term   (in) term(long q, real v, int t): the term of sum t of element v = M(p, q); it must
//          not depend on p except through v
//   out    (out) out[A p + t] for p = 1 .. order, t < A; out[0 .. A - 1] is not touched
// Failure
//   None.
#pragma once
#include <algorithm>
#include <utility>

#include "state/real.h"
#include "solution/row_loops.h"

namespace geofit {

enum class Mode { one_sum, two_sums };

// f.template operator()<i>() for i = 0 .. N - 1, each index a constant, so that arrays indexed
// by them can live in registers.
template <int N, typename F>
void each_of(F&& f) {
  [&]<int... i>(std::integer_sequence<int, i...>) {
    (f.template operator()<i>(), ...);
  }(std::make_integer_sequence<int, N>{});
}

template <int A, Mode mode, typename Term>
void full_row_sums(const Real10* packed, long order, Term term, real* out) {
  constexpr int G = A >= 3 ? 1 : 2;
  constexpr long block = 8;  // rows of a task: from 1536 rows on, enough tasks for for_rows to share out
  constexpr long ahead = 16;  // rows read ahead in a column
  static_assert(block % G == 0, "a group lies in its block");
  const auto row = [packed](long at) { return packed + at * (at - 1) / 2; };
  // The terms of element v = M(., q) added to the sums of one row or column of the group.
  const auto add = [&term](real (&sums)[A], long q, real v) {
    each_of<A>([&]<int t>() { sums[t] += term(q, v, t); });
  };
  // A group short of G, at the end of the matrix, skips the absent rows.
  for_rows((order + block - 1) / block, [&](long b) {
    const long first = (b - 1) * block + 1, last = std::min(order, b * block);
    for (long p0 = first; p0 <= last; p0 += G) {
      const long count = std::min<long>(G, last - p0 + 1);
      real acc[G][A] = {};
      for (long q = 1; q <= p0; ++q)
        each_of<G>([&]<int g>() {
          if (g < count) add(acc[g], q, row(p0 + g)[q]);
        });
      each_of<G>([&]<int g>() {
        if (g < count) {
          for (long q = p0 + 1; q <= p0 + g; ++q) add(acc[g], q, row(p0 + g)[q]);
          each_of<A>([&]<int t>() { out[A * (p0 + g) + t] = acc[g][t]; });
        }
      });
    }
    for (long p0 = first; p0 <= last; p0 += G) {
      const long count = std::min<long>(G, last - p0 + 1);
      real acc[G][A] = {};
      each_of<G>([&]<int g>() {
        if (mode == Mode::one_sum && g < count)
          each_of<A>([&]<int t>() { acc[g][t] = out[A * (p0 + g) + t]; });
      });
      // The first rows below meet only the columns of the group before them.
      for (long q = p0 + 1; q <= order; ++q) {
        if (q + ahead <= order) __builtin_prefetch(row(q + ahead) + p0);
        each_of<G>([&]<int g>() {
          if (g < count && p0 + g < q) add(acc[g], q, row(q)[p0 + g]);
        });
      }
      each_of<G>([&]<int g>() {
        if (g < count)
          each_of<A>([&]<int t>() {
            real& o = out[A * (p0 + g) + t];
            o = mode == Mode::one_sum ? acc[g][t] : o + acc[g][t];
          });
      });
    }
  });
}

}  // namespace geofit
