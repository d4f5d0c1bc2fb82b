// CHOL_FST: the threaded in-place inversion of a packed symmetric positive-definite matrix.
//
// Purpose
//   Computes what chol_plain computes, bit for bit: A = L L^T, T = L^-1, A^-1 = T^T T on the
//   packed lower triangle by rows. Every element is formed by the same operations as in the
//   plain loops and every sum adds the same terms in the same increasing order, starting at 0;
//   an 80-bit partial sum parked in memory between two stretches of terms comes back unchanged.
// How it reaches its rate
//   The ceiling is the loop `dots` (kernels.h) in its 2 x 2 form: four sums of products carried
//   in registers, four operands loaded per step, the largest tile the x87 register stack holds.
//   Its rate is that of the loads: an 80-bit load (fld m80) takes about four cycles on this kind
//   of machine, a double one and an exact fadd of a second double one cycle each. So the rows
//   that many tiles meet are copied once per step as exact pairs of doubles (Split, the sum of
//   the pair is the 80-bit number itself), and a step loads two 80-bit operands and two split
//   ones, about 1.6 times the rate of four 80-bit loads (split_tiles.cpp; both rates in `make
//   bench`). A step whose copied numbers do not all split exactly (beyond the doubles' range)
//   copies the 80-bit numbers and runs the tile on them instead. Nearly every multiply-add of
//   all three passes runs in that loop, in tiles of two rows by two columns, and the rest is
//   kept off the critical path:
//   - Each pass is a flow of tasks (Team::flow, parallel.cpp), many more than threads, each
//     started as soon as its own inputs are final, whichever member is free: no barrier between
//     the steps of a pass, so that a member that loses its CPU in the middle of a task delays
//     only the tasks that need its result while the others go on with the rest, also with the
//     next step's. Counters that only grow tell which results are in place.
//   - Factorisation, panel by panel of 32 columns: the panel's rows of L before the panel are
//     split once, a task a row; the long sums (the terms before the panel, pivots included) are
//     formed by tasks of 8 rows, stretch by stretch so that a stretch of the panel rows stays in
//     the cache while every row pair meets it, and parked; a group of rows finishes the last
//     panel's columns in the same task, so its tasks follow one another panel by panel. One task
//     forms the short in-panel terms of the panel's own rows (the pivots) and of the next
//     panel's rows, which the next copy needs; it waits only for the long sums of those rows,
//     and the other rows' sums of this and the last step run meanwhile.
//   - Inversion of the factor, panel by panel of 64 rows of T: the panel's rows of L before the
//     panel are split once; the long sums of the panel's rows (the terms before the panel, from
//     the rows of T above) are formed by tasks of 16 columns, all reading the same 64 rows of L;
//     each block's columns of T are copied side by side once per stretch and met by every row
//     pair of the panel while they are in L1. The terms from the rows of T up to the panel
//     before the last are a task of their own, which waits only for those rows; the terms from
//     the last panel's rows wait for that panel's block. The short terms inside the panel
//     follow by block, and the block's columns of T go into place at once, where no later task
//     reads L; the panel's own columns go last, once no task of the step reads its L.
//   - Product, block by block of 64 columns of A^-1 from the left: the block's columns of T are
//     split once into a strip, and then every row of the block is formed in place, tasks of 16
//     rows whose own columns of T are copied once per stretch; nothing is copied per tile. A task
//     waits for the strip and for the tasks of earlier blocks that read, in place, the columns
//     of T that it overwrites (those of its rows' own block); this block reads its own from the
//     strip.
//   - Copies that are not split move the bytes as integers: an x87 load and store costs as much
//     as a multiply-add. Copies of columns ask for the lines of the rows 16 ahead, also into the
//     next stretch: down a column every row is a new page, and the copies had waited for each.
//   - Members wait for the next task spinning briefly (parallel.cpp), so that the tens of
//     thousands of tasks of an inversion of order 3000 cost milliseconds.
//   - No terms in front of a row's profile: L(i, j) is zero for j before the first non-zero
//     A(i, j), and a zero product leaves a sum that started at +0 unchanged, as long as the
//     other factor is finite. In the factorisation it is whenever the pivots pass (an infinite
//     or NaN element of a row makes the pivot of that row fail in both kernels); in the
//     inversion a column of T that overflows keeps every term from then on.
// Arguments
//   p        (in/out) element 0 of the packed array; p[1 .. m(m+1)/2] holds A on entry and A^-1
//            on return. Element 0 and every element behind the matrix are never touched.
//   m        (in) order of the matrix, m >= 0
//   threads  (in) threads to run on; 0: kernel_threads(), fewer for small orders
// Extra storage
//   At most about 256 m reals at a time: the profile; the parked sums (32 m) and the split rows
//   of two panels (64 m) of the factorisation; the parked sums and the split rows of two panels
//   of the inversion (128 m each), two steps in flight; the strips of two blocks of the product
//   (128 m), each freed with its pass; as much again for the 80-bit copies once a step of the
//   pass needs them; and up to 70 KiB of copied columns a thread.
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

constexpr long panel = 32;       // columns of L formed per step, even
constexpr long group = 8;        // rows of L per task of the factorisation, even, divides panel
constexpr long row_panel = 64;   // rows of T formed per step, even
constexpr long stretch = 256;    // terms of a long sum taken at a time, operands kept in cache
constexpr long column_block = 16;  // columns of T per task of its inversion, divides row_panel
constexpr long block_cols = 64;  // columns of A^-1 per block of the product
constexpr long tile_rows = 16;   // rows of A^-1 per item of the product, even
// Distance of two copied columns; the padding keeps them off the same cache sets.
constexpr long strip_pitch = stretch + 4;
static_assert(block_cols % tile_rows == 0, "an item of the product lies in its block or below it");

// Row r of the packed matrix: row(p, r)[c] is element (r, c), c = 1 .. r.
Real10* row(Real10* p, long r) { return p + packed_size(r - 1); }
const Real10* row(const Real10* p, long r) { return p + packed_size(r - 1); }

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

// Moves one element into a copy: the bytes as integers, since an x87 load and store would cost
// as much as a multiply-add, or split. False when it does not split exactly.
bool copy_element(const Real10* from, real* to) {
  std::memcpy(to, from, sizeof(Real10));
  return true;
}
bool copy_element(const Real10* from, Split* to) { return split_exactly(*from, *to); }

// Copied operands of one step, split when every element split exactly, else the 80-bit numbers.
struct Copy {
  const Split* split;  // null when some element did not split
  const real* whole;
  template <typename F>
  void visit(F&& fn) const {
    if (split)
      fn(split);
    else
      fn(whole);
  }
};

// The copied operands of the steps of a flow: the operands of step s are copied by `parts`
// tasks, each calling copy(s, part, parts, fill), where fill(part, base) copies its part into
// base (a Split* or real*) with copy_element and tells whether all of it split; the task that
// copies the last part also makes the 80-bit copy when some element did not split, and then the
// step's Copy is ready. Two slots take turns, so that one step's operands are copied while the
// tasks of the step before still read theirs: step s may start copying once no task reads the
// operands of step s - 2.
class StepCopies {
 public:
  static constexpr long slots = 2;
  StepCopies(long steps, long size)
      : split_(slots, std::vector<Split>(size)), whole_(slots), copies_(steps), parts_(steps), inexact_(steps),
        ready_(steps) {}
  template <typename Fill>
  void copy(long step, long part, long parts, Fill&& fill) {
    const long slot = step % slots;
    if (!fill(part, split_[slot].data())) inexact_[step].store(true, std::memory_order_relaxed);
    if (parts_[step].fetch_add(1, std::memory_order_acq_rel) + 1 < parts) return;
    if (!inexact_[step].load(std::memory_order_relaxed)) {
      copies_[step] = {split_[slot].data(), nullptr};
    } else {
      whole_[slot].resize(split_[slot].size());
      for (long q = 0; q < parts; ++q) fill(q, whole_[slot].data());
      copies_[step] = {nullptr, whole_[slot].data()};
    }
    ready_[step].store(true, std::memory_order_release);
  }
  bool ready(long step) const { return ready_[step].load(std::memory_order_acquire); }
  const Copy& operator[](long step) const { return copies_[step]; }  // once ready

 private:
  std::vector<std::vector<Split>> split_;
  std::vector<std::vector<real>> whole_;
  std::vector<Copy> copies_;
  std::vector<std::atomic<long>> parts_;
  std::vector<std::atomic<bool>> inexact_;
  std::vector<std::atomic<bool>> ready_;
};

// Row r0 + q of p before r0, one of the rows of a panel that every task of a step meets:
// columns 1 .. r0 - 1 at q * pitch + 1 .. q * pitch + r0 - 1 of the copy.
template <typename T>
bool copy_panel_row(const Real10* p, long r0, long q, long pitch, T* to) {
  const Real10* x = row(p, r0 + q);
  for (long j = 1; j < r0; ++j)
    if (!copy_element(x + j, to + q * pitch + j)) return false;
  return true;
}

// Counters of a flow's progress that its tasks wait for, each read with acquire and changed
// with release (a counter that only grows tells, by its value, which results are in place).
using Counters = std::vector<std::atomic<long>>;

long load(const Counters& c, long at) { return c[at].load(std::memory_order_acquire); }
void store(Counters& c, long at, long value) { c[at].store(value, std::memory_order_release); }
void count(Counters& c, long at) { c[at].fetch_add(1, std::memory_order_release); }

// f[r] = first column of row r of A that is not zero (r for a row that is zero up to its
// diagonal); L(r, j) = A(r, j) is zero for every j < f[r].
std::vector<long> profile(Team& team, Real10* p, long m) {
  std::vector<long> f(m + 1);
  const long rows = 256;
  team.run((m + rows - 1) / rows, [&](long item, int) {
    for (long r = 1 + item * rows; r <= std::min(m, (item + 1) * rows); ++r) {
      const Real10* a = row(p, r);
      long c = 1;
      while (c < r && a[c] == 0) ++c;
      f[r] = c;
    }
  });
  return f;
}

// ---- Factorisation A = L L^T --------------------------------------------------------------

// The matrix and the parked sums of the current panel [k0, k0 + panel): s[i * panel + k - k0]
// holds the terms j < k0 of the sum of L(i, k), k < i, and of the pivot of row i, k = i. The
// panel's rows of L before the panel, which every row meets, are copied: row k at
// rows + (k - k0) * pitch, columns 1 .. k0 - 1.
struct Factor {
  Real10* p;
  const long* f;
  long m;
  real* s;
  Copy rows;
  long pitch;
};

// Adds to the sums s[a * stride + b] of the tile of the R rows from i and the C rows y from k
// the terms L(i + a, j) L(k + b, j), j in [j0, j1), that are not in front of the profiles.
template <int R, int C, typename Y>
void factor_sums(Real10* p, const long* f, long i, long k, const Y* const (&y)[C], long j0, long j1,
                 real* s, long stride) {
  const Real10* x[R];
  long fx = f[i], fy = f[k];
  for (int a = 0; a < R; ++a) {
    x[a] = row(p, i + a);
    fx = std::min(fx, f[i + a]);
  }
  for (int b = 0; b < C; ++b) fy = std::min(fy, f[k + b]);
  dots<R, C>(x, y, std::max({j0, fx, fy}), j1, s, stride);
}

// The parked sums of the rows [lo, hi) in the columns [k0, k1) up to each row's diagonal: the
// terms j < k0, stretch by stretch, every row pair meeting every pair of panel rows while the
// stretch is in the cache. A tile on the diagonal also forms the sum above it, never used.
void parked_sums(const Factor& w, long lo, long hi, long k0, long k1) {
  std::fill(w.s + lo * panel, w.s + hi * panel, real(0));
  w.rows.visit([&](const auto* copy) {
    for (long j0 = 1; j0 < k0; j0 += stretch) {
      const long j1 = std::min(j0 + stretch, k0);
      for (long i = lo; i < hi; i += 2) {
        const long rows = std::min(2L, hi - i), end = std::min(k1, i + rows);
        for (long k = k0; k < end; k += 2)
          shaped(rows, end - k, [&]<int R, int C>() {
            decltype(copy) y[C];
            for (int b = 0; b < C; ++b) y[b] = copy + (k + b - k0) * w.pitch;
            factor_sums<R, C>(w.p, w.f, i, k, y, j0, j1, w.s + i * panel + (k - k0), panel);
          });
      }
    }
  });
}

// Completes a tile of rows i.. below the diagonal block of the panel [k0, k1): the terms of
// columns k0 .. k-1 added to the parked ones, then L(i + a, k), the last term of column k + 1
// and L(i + a, k + 1).
template <int R, int C>
void factor_finish(Real10* p, const long* f, long i, long k, long k0, real* s, long stride) {
  Real10* x[R];
  long fx = f[i];
  for (int a = 0; a < R; ++a) {
    x[a] = row(p, i + a);
    fx = std::min(fx, f[i + a]);
  }
  if (fx >= k + C) return;  // in front of every row's profile: L keeps the zeros of A
  const Real10* y[C];
  for (int b = 0; b < C; ++b) y[b] = row(p, k + b);
  factor_sums<R, C>(p, f, i, k, y, k0, k, s, stride);
  for (int a = 0; a < R; ++a) x[a][k] = (x[a][k] - s[a * stride]) / y[0][k];
  if (C == 2) {
    for (int a = 0; a < R; ++a) {
      s[a * stride + C - 1] += x[a][k] * y[C - 1][k];
      x[a][k + 1] = (x[a][k + 1] - s[a * stride + C - 1]) / y[C - 1][k + 1];
    }
  }
}

// L(i, k) for the rows [lo, hi), lo >= k1, in the columns [k0, k1) of a panel whose diagonal
// block is done, from their parked sums.
void finish_rows(const Factor& w, long lo, long hi, long k0, long k1) {
  for (long i = lo; i < hi; i += 2)
    for (long k = k0; k < k1; k += 2)
      shaped(hi - i, k1 - k, [&]<int R, int C>() {
        factor_finish<R, C>(w.p, w.f, i, k, k0, w.s + i * panel + (k - k0), panel);
      });
}

// The rows [k0, k1) of L from their parked sums, up to their diagonals, the pivots in
// increasing order. False at the first pivot that fails.
bool diagonal_block(const Factor& w, long k0, long k1) {
  for (long r = k0; r < k1; ++r) {
    Real10* x = row(w.p, r);
    const Real10* xs[1] = {x};
    real* s = w.s + r * panel - k0;  // s[k]: the parked sum of column k
    for (long k = std::max(k0, w.f[r]); k < r; ++k) {
      const Real10* y[1] = {row(w.p, k)};
      dots<1, 1>(xs, y, std::max({k0, w.f[r], w.f[k]}), k, s + k, 1);
      x[k] = (x[k] - s[k]) / y[0][k];
    }
    dots<1, 1>(xs, xs, std::max(k0, w.f[r]), r, s + r, 1);
    const real diag = x[r];
    const real radicand = diag - s[r];
    if (!pivot_ok(diag, radicand)) return false;
    x[r] = dsqrt(radicand);
  }
  return true;
}

// Panel by panel of columns, as a flow. Step K: its panel's rows of L before the panel copied,
// a row a task; the long sums of every group of rows from the panel on parked, each group's task
// first finishing its rows in the columns of panel K - 1 (whose diagonal block is done by then),
// so that a group's tasks run panel after panel; then one task forms the diagonal block and the
// next panel's rows in this panel's columns, which the copy of step K + 1 needs. The tasks are
// ordered so that this chain goes first: the groups of the next two panels before the diagonal
// block, the other groups of the step before after it, so that those run while it waits.
bool factorise(Team& team, Real10* p, const long* f, long m) {
  const long panels = (m + panel - 1) / panel, pitch = m + 1;
  std::vector<real> sums((m + 1) * panel);
  StepCopies copies(panels, panel * pitch);
  Counters parked(panels);        // tasks of the step's long sums done
  Counters finished(panels);      // 1: the step's diagonal block and the next panel's rows done
  Counters group_steps((m + group - 1) / group);  // steps whose long sums the group has parked
  std::atomic<long> progress{0};
  enum Kind { copy_row, group_sums, diagonal };
  struct Task {
    Kind kind;
    long step, item;  // item: the row of the panel copied, the group (rows 1 + item * group ..)
  };
  const auto first = [](long step) { return 1 + step * panel; };
  const auto groups_from = [&](long step) { return (m - first(step) + group) / group; };
  std::vector<Task> tasks;
  const auto add_groups = [&](long step, long from, long to) {
    for (long lo = from; lo < std::min(to, m + 1); lo += group) tasks.push_back({group_sums, step, (lo - 1) / group});
  };
  for (long step = 0; step < panels; ++step) {
    const long k0 = first(step), k1 = std::min(k0 + panel, m + 1);
    for (long q = 0; q < k1 - k0; ++q) tasks.push_back({copy_row, step, q});
    if (step > 0) add_groups(step - 1, k1, k1 + panel);
    add_groups(step, k0, k1 + panel);
    tasks.push_back({diagonal, step, 0});
    if (step > 0) add_groups(step - 1, k1 + panel, m + 1);
  }
  const auto ready = [&](long t) {
    const Task& task = tasks[t];
    const long step = task.step;
    switch (task.kind) {
      case copy_row:
        return (step == 0 || load(finished, step - 1) == 1) &&
               (step < StepCopies::slots || load(parked, step - StepCopies::slots) == groups_from(step - StepCopies::slots));
      case group_sums:
        return copies.ready(step) && load(group_steps, task.item) == step;
      case diagonal:
        for (long lo = first(step); lo < std::min(first(step) + 2 * panel, m + 1); lo += group)
          if (load(group_steps, (lo - 1) / group) <= step) return false;
        return true;
    }
    return false;
  };
  const auto body = [&](long t, int member) {
    const Task& task = tasks[t];
    const long step = task.step, k0 = first(step), k1 = std::min(k0 + panel, m + 1);
    switch (task.kind) {
      case copy_row:
        copies.copy(step, task.item, k1 - k0,
                    [&](long q, auto* to) { return copy_panel_row(p, k0, q, pitch, to); });
        break;
      case group_sums: {
        const Factor w{p, f, m, sums.data(), copies[step], pitch};
        const long lo = 1 + task.item * group, hi = std::min(lo + group, m + 1);
        if (step > 0) finish_rows(w, std::max(lo, k1), hi, k0 - panel, k0);
        parked_sums(w, lo, hi, k0, k1);
        store(group_steps, task.item, step + 1);
        count(parked, step);
        break;
      }
      case diagonal: {
        const Factor w{p, f, m, sums.data(), Copy{}, pitch};
        if (!diagonal_block(w, k0, k1)) return false;
        finish_rows(w, k1, std::min(k1 + panel, m + 1), k0, k1);
        progress.store(k1 - 1, std::memory_order_relaxed);
        store(finished, step, 1);
        break;
      }
    }
    if (member == 0) chol_progress(0, progress.load(std::memory_order_relaxed), m);
    return true;
  };
  return team.flow(static_cast<long>(tasks.size()), ready, body);
}

// ---- Inversion of the factor T = L^-1 -----------------------------------------------------

// Rows ahead of the one being copied whose lines the copy asks for: the rows of a strip lie a
// row's length apart, a stride no prefetcher follows, and each is a page of its own on 4 KiB
// pages, so that a copy waited for one miss after another.
constexpr long copy_ahead = 16;

// Copy of element (r, c0 + q), r in [r0, r1), into s[q * pitch + r - r0] for q < count; zero
// above the diagonal; the same columns of the rows up to `last` are fetched ahead (last >= r1 - 1;
// beyond r1 - 1 only rows that the same caller copies next). False when s is split and an element
// does not split exactly.
template <typename T>
bool copy_strip(const Real10* p, long r0, long r1, long c0, long count, T* s, long pitch, long last) {
  const Real10 zero = 0;
  for (long r = r0; r < r1; ++r) {
    const Real10* x = row(p, r);
    if (const long a = r + copy_ahead; a <= last && c0 <= a) {
      // The elements of row a that the copy reads, up to its diagonal.
      const char* ahead = reinterpret_cast<const char*>(row(p, a) + c0);
      const long bytes = std::min(count, a - c0 + 1) * static_cast<long>(sizeof(Real10));
      for (long at = 0; at < bytes; at += 64) __builtin_prefetch(ahead + at);
      __builtin_prefetch(ahead + bytes - 1);
    }
    for (long q = 0; q < count; ++q)
      if (!copy_element(c0 + q <= r ? x + c0 + q : &zero, s + q * pitch + (r - r0))) return false;
  }
  return true;
}

// The rows [r0, r1) of T being formed, column by column: s[c * row_panel + i - r0] holds first
// the terms j < r0 of the sum of T(i, c), then T(i, c). known[c]: every T(j, c) of the terms
// being added is finite, so that terms in front of a row's profile may be skipped; finite[c],
// set as the panel's T(., c) are formed: every T(., c) up to the panel's last row is. Each is
// one of two arrays that take turns panel by panel. The panel's rows of L before
// the panel, which every block of columns meets, are copied: row i at rows + (i - r0) * pitch,
// columns 1 .. r0 - 1.
struct Inverse {
  Real10* p;
  const long* f;
  long m, r0, r1;
  real* s;
  char* finite;
  const char* known;
  Copy rows;
  long pitch;
};

// The terms j in [j0, j1), j1 <= r0, of the sums of the rows i.. (R) in the columns c.. (C),
// strip[(c - c0) * strip_pitch + j - j0] = T(j, c): the first term j = c of column c when the
// stretch holds it, then the terms from c + 1 on, without those in front of the rows' profile
// while the columns are finite. A product is formed as T(j, c) L(i, j), the same number as
// L(i, j) T(j, c). `copy` holds the panel's rows of L.
template <int R, int C, typename X>
void inverse_sums(const Inverse& w, const X* copy, long i, long c, const real* strip, long c0,
                  long j0, long j1) {
  const X* x[R];
  const real* y[C];
  for (int b = 0; b < C; ++b) y[b] = strip + (c + b - c0) * strip_pitch;
  long fx = w.f[i];
  for (int a = 0; a < R; ++a) {
    x[a] = copy + (i + a - w.r0) * w.pitch + j0;
    fx = std::min(fx, w.f[i + a]);
  }
  real* s = w.s + c * row_panel + (i - w.r0);  // (column c + b, row i + a): s[b * row_panel + a]
  if (j0 <= c && c < j1)
    for (int a = 0; a < R; ++a) s[a] += y[0][c - j0] * value(x[a][c - j0]);
  bool skip = true;
  for (int b = 0; b < C; ++b) skip = skip && w.known[c + b];
  const long lo = std::max({j0, c + 1, skip ? fx : 0L});
  if (lo < j1) dots<C, R>(y, x, lo - j0, j1 - j0, s, row_panel);
}

// The terms j in [from, to), to <= r0, of the sums of every row of the panel in the columns
// [c0, c1), c1 <= r0, the sums started at 0 when from = c0: stretch by stretch, the stretch of
// the columns copied side by side into `strip` and met by every row pair of the panel while it
// is in the cache.
void inverse_bulk(const Inverse& w, long c0, long c1, long from, long to, real* strip) {
  if (from == c0) std::fill(w.s + c0 * row_panel, w.s + c1 * row_panel, real(0));
  for (long j0 = from; j0 < to; j0 += stretch) {
    const long j1 = std::min(j0 + stretch, to);
    copy_strip(w.p, j0, j1, c0, c1 - c0, strip, strip_pitch, to - 1);
    w.rows.visit([&](const auto* copy) {
      for (long c = c0; c < c1; c += 2)
        for (long i = w.r0; i < w.r1; i += 2)
          shaped(w.r1 - i, c1 - c,
                 [&]<int R, int C>() { inverse_sums<R, C>(w, copy, i, c, strip, c0, j0, j1); });
    });
  }
}

// T(i, c + b) of the panel's rows in the C columns from c, row pair by row pair: the terms in
// the panel after the parked ones, or, for columns that start in the panel, T(c, c),
// T(c + 1, c), T(c + 1, c + 1) and then the sums from the first term on. A row pair's second row
// takes the last term j = i once T(i, .) is known.
template <int C>
void inverse_finish(const Inverse& w, long c) {
  real* t[C];  // t[b][i - r0] = T(i, c + b)
  for (int b = 0; b < C; ++b) t[b] = w.s + (c + b) * row_panel;
  const long r0 = w.r0;
  const bool starts = c >= r0;
  if (starts) {
    const Real10* x = row(w.p, c);
    t[0][c - r0] = 1 / x[c];
    if (C == 2) {
      const Real10* x1 = row(w.p, c + 1);
      real sum = 0;
      sum += x1[c] * t[0][c - r0];
      t[0][c + 1 - r0] = -sum / x1[c + 1];
      t[C - 1][c + 1 - r0] = 1 / x1[c + 1];
    }
  }
  bool finite = true;
  for (int b = 0; b < C; ++b) {
    finite = finite && (starts || w.known[c + b]);
    if (starts)
      for (long i = c + b; i < c + C; ++i) finite = finite && std::isfinite(t[b][i - r0]);
  }
  for (long i = starts ? c + C : r0; i < w.r1; i += 2) {
    shaped(w.r1 - i, C, [&]<int R, int CC>() {
      const Real10* x[R];
      for (int a = 0; a < R; ++a) x[a] = row(w.p, i + a) + r0;
      real sum[R * CC];
      for (int a = 0; a < R; ++a)
        for (int b = 0; b < CC; ++b) sum[a * CC + b] = starts ? 0 : t[b][i + a - r0];
      if (starts)
        for (int a = 0; a < R; ++a) sum[a * CC] += x[a][c - r0] * t[0][c - r0];
      const real* y[CC];
      for (int b = 0; b < CC; ++b) y[b] = t[b];
      dots<R, CC>(x, y, (starts ? c + 1 : r0) - r0, i - r0, sum, CC);
      for (int b = 0; b < CC; ++b) t[b][i - r0] = -sum[b] / x[0][i - r0];
      if (R == 2)
        for (int b = 0; b < CC; ++b) {
          sum[CC + b] += x[R - 1][i - r0] * t[b][i - r0];
          t[b][i + 1 - r0] = -sum[CC + b] / x[R - 1][i + 1 - r0];
        }
      for (int a = 0; a < R; ++a)
        for (int b = 0; b < CC; ++b) finite = finite && std::isfinite(t[b][i + a - r0]);
    });
  }
  for (int b = 0; b < C; ++b) w.finite[c + b] = finite;
}

// Panel by panel of rows of T, as a flow, in blocks of columns. Step R: the panel's rows of L
// before the panel copied, a row a task; then per block of columns below the panel's first row
// the early terms of its sums (from the rows of T up to the panel before the last), which wait
// only for those rows, and the late terms (from the last panel's rows), which wait for that
// block of the last panel; then the terms in the panel, and the block's columns of T go into
// place at once, where no later task reads L; the panel's own columns last, once no task of the
// step reads the panel's L. So the early terms of the next step run while this one's blocks wait
// for their late terms. The sums and the finiteness of the columns take turns in two arrays.
void invert_factor(Team& team, Real10* p, const long* f, long m) {
  const long panels = (m + row_panel - 1) / row_panel, blocks = (m + column_block - 1) / column_block;
  const long pitch = m + 1;
  std::vector<real> sums(2 * (m + 1) * row_panel);
  std::vector<char> finite(2 * (m + 1), 1);
  std::vector<std::vector<real>> strips(team.size(), std::vector<real>(column_block * strip_pitch));
  StepCopies copies(panels, row_panel * pitch);
  std::vector<long> readers(panels, 0), finishers(panels, 0);  // tasks of a step reading its copy, finishing blocks
  Counters read(panels), finished(panels);  // of them done
  // Steps whose early terms the block has added, for even and odd steps apart: the early terms of
  // the next step may be done before this one's.
  Counters early(2 * blocks);
  Counters late(blocks);  // steps whose late terms the block has added
  Counters in_place(blocks);                // steps whose rows of T are in place in the block's columns
  std::atomic<long> progress{0};
  enum Kind { copy_row, early_terms, late_terms, finish_block, finish_panel };
  struct Task {
    Kind kind;
    long step, item;  // item: the row of the panel copied, the block (columns 1 + item * column_block ..)
  };
  const auto first = [](long step) { return 1 + step * row_panel; };
  const auto step_of = [](long block) { return block * column_block / row_panel; };  // its first column's
  std::vector<Task> tasks;
  for (long step = 0; step < panels; ++step) {
    const long r0 = first(step), r1 = std::min(r0 + row_panel, m + 1);
    for (long q = 0; q < r1 - r0; ++q) tasks.push_back({copy_row, step, q});
    for (long b = 0; step_of(b) + 2 <= step; ++b, ++readers[step]) tasks.push_back({early_terms, step, b});
    for (long b = 0; b < blocks && step_of(b) <= step; ++b, ++finishers[step]) {
      if (step_of(b) < step) tasks.push_back({late_terms, step, b}), ++readers[step];
      tasks.push_back({finish_block, step, b});
    }
    tasks.push_back({finish_panel, step, 0});
  }
  const auto ready = [&](long t) {
    const Task& task = tasks[t];
    const long step = task.step, b = task.item;
    switch (task.kind) {
      case copy_row:
        return step < StepCopies::slots || load(read, step - StepCopies::slots) == readers[step - StepCopies::slots];
      case early_terms:
        return copies.ready(step) && load(in_place, b) >= step - 1;
      case late_terms:
        return copies.ready(step) && load(in_place, b) >= step && (step_of(b) + 1 == step || load(early, step % 2 * blocks + b) > step);
      case finish_block:
        return step_of(b) == step || load(late, b) > step;
      case finish_panel:
        return load(finished, step) == finishers[step];
    }
    return false;
  };
  const auto body = [&](long t, int member) {
    const Task& task = tasks[t];
    const long step = task.step, b = task.item, r0 = first(step), r1 = std::min(r0 + row_panel, m + 1);
    const long c0 = 1 + b * column_block, c1 = std::min(c0 + column_block, m + 1);
    real* s = sums.data() + (step % 2) * (m + 1) * row_panel;
    char* now = finite.data() + (step % 2) * (m + 1);
    const char* before = finite.data() + (1 - step % 2) * (m + 1);
    const auto inverse = [&](const char* known) {
      return Inverse{p, f, m, r0, r1, s, now, known, copies.ready(step) ? copies[step] : Copy{}, pitch};
    };
    switch (task.kind) {
      case copy_row:
        copies.copy(step, task.item, r1 - r0, [&](long q, auto* to) { return copy_panel_row(p, r0, q, pitch, to); });
        break;
      case early_terms:
        // The flags of the terms up to the panel before the last: those of step - 2, in `now`.
        inverse_bulk(inverse(now), c0, c1, c0, r0 - row_panel, strips[member].data());
        store(early, step % 2 * blocks + b, step + 1);
        count(read, step);
        break;
      case late_terms:
        inverse_bulk(inverse(before), c0, c1, std::max(c0, r0 - row_panel), r0, strips[member].data());
        store(late, b, step + 1);
        count(read, step);
        break;
      case finish_block: {
        const Inverse w = inverse(before);
        for (long c = c0; c < c1; c += 2)
          if (c1 - c >= 2)
            inverse_finish<2>(w, c);
          else
            inverse_finish<1>(w, c);
        if (c0 < r0) {
          for (long i = r0; i < r1; ++i) {
            Real10* x = row(p, i);
            for (long c = c0; c < c1; ++c) x[c] = s[c * row_panel + (i - r0)];
          }
          store(in_place, b, step + 1);
        }
        count(finished, step);
        break;
      }
      case finish_panel:
        for (long i = r0; i < r1; ++i) {
          Real10* x = row(p, i);
          for (long c = r0; c <= i; ++c) x[c] = s[c * row_panel + (i - r0)];
        }
        for (long block = (r0 - 1) / column_block; block < blocks && step_of(block) == step; ++block)
          store(in_place, block, step + 1);
        progress.store(r1 - 1, std::memory_order_relaxed);
        break;
    }
    if (member == 0) chol_progress(1, progress.load(std::memory_order_relaxed), m);
    return true;
  };
  team.flow(static_cast<long>(tasks.size()), ready, body);
}

// ---- Product A^-1 = T^T T -----------------------------------------------------------------

// One item of a block of columns [j0, j1) of A^-1: its rows [a0, a1), a0 >= j0, in the columns
// up to the diagonal, the sums over r in [i, m] of T(r, i) T(r, j) parked in place. The block's
// columns of T are read from its strip (split where they split exactly), also as the rows' own
// columns when these are in the block (their places are being overwritten); other rows' columns
// from a private copy.
template <typename Y>
struct Rows {
  Real10* p;
  long m, j0, j1, a0, a1;
  const Y* y;  // the block's strip: y[c * pitch + r - j0] = T(r, j0 + c), r >= j0
  long pitch;
  real* x;     // private copy: x[(a - a0) * strip_pitch + r - r0] = T(r, a), r in a stretch
};

// The terms r in [r0, r1) of the R x C elements from (i, j), none above the diagonal: the first
// term r = i of row i, then the terms of both rows from r = i + 1 on. x[a][r - r0] = T(r, i + a)
// and y[b][r - r0] = T(r, j + b).
template <int R, int C, typename X, typename Y>
void product_sums(const Rows<Y>& w, const X* const* x, const Y* const* y, long i, long j, long r0,
                  long r1) {
  Real10* s = row(w.p, i) + j;  // element (i + a, j + b) at s[a * i + b]
  const X* xi[R];
  const Y* yj[C];
  for (int a = 0; a < R; ++a) xi[a] = x[i + a - w.a0];
  for (int b = 0; b < C; ++b) yj[b] = y[j + b - w.j0];
  if (r0 <= i)
    for (int b = 0; b < C; ++b) s[b] += value(xi[0][i - r0]) * value(yj[b][i - r0]);
  dots<R, C>(xi, yj, std::max(r0, i + 1) - r0, r1 - r0, s, i);
}

// The terms r in [r0, r1) of every element of the item, x[a] the column of T of row a0 + a.
template <typename X, typename Y>
void product_stretch(const Rows<Y>& w, const X* const* x, const Y* const* y, long r0, long r1) {
  for (long i = w.a0; i < w.a1; i += 2) {
    const long rows = std::min(2L, w.a1 - i), end = std::min(w.j1, i);
    for (long j = w.j0; j < end; j += 2)
      shaped(rows, end - j, [&]<int R, int C>() { product_sums<R, C>(w, x, y, i, j, r0, r1); });
    if (i >= w.j1) continue;
    // On the diagonal: row i alone, so that no sum is formed above it.
    product_sums<1, 1>(w, x, y, i, i, r0, r1);
    if (rows == 2) {
      if (i + 1 < w.j1)
        product_sums<1, 2>(w, x, y, i + 1, i, r0, r1);
      else
        product_sums<1, 1>(w, x, y, i + 1, i, r0, r1);
    }
  }
}

template <typename Y>
void product_rows(const Rows<Y>& w) {
  for (long i = w.a0; i < w.a1; ++i)
    std::fill(row(w.p, i) + w.j0, row(w.p, i) + std::min(w.j1, i + 1), real(0));
  const bool in_block = w.a0 < w.j1;
  const Y* y[block_cols];
  const Y* own[tile_rows];
  const real* copied[tile_rows];
  for (long r0 = w.a0; r0 <= w.m; r0 += stretch) {
    const long r1 = std::min(r0 + stretch, w.m + 1);
    for (long c = 0; c < w.j1 - w.j0; ++c) y[c] = w.y + c * w.pitch + (r0 - w.j0);
    if (in_block) {
      for (long a = 0; a < w.a1 - w.a0; ++a) own[a] = y[w.a0 + a - w.j0];
      product_stretch(w, own, y, r0, r1);
    } else {
      for (long a = 0; a < w.a1 - w.a0; ++a) copied[a] = w.x + a * strip_pitch;
      copy_strip(w.p, r0, r1, w.a0, w.a1 - w.a0, w.x, strip_pitch, w.m);
      product_stretch(w, copied, y, r0, r1);
    }
  }
}

// Block by block of columns of A^-1, from the left, as a flow. Step J: the block's columns of T
// copied into a strip, a stretch of rows a task; then the rows of the block formed in place,
// tile_rows a task, each as soon as the strip is ready and no task of an earlier block still
// reads the columns of T that it overwrites (those of its own rows' block). The tasks of a step
// go down the rows, so that the next block's rows, which the next step waits for, come first.
void multiply_transposed(Team& team, Real10* p, long m) {
  const long blocks = (m + block_cols - 1) / block_cols, pitch = m + 1;
  StepCopies strips(blocks, block_cols * pitch);
  std::vector<std::vector<real>> x(team.size(), std::vector<real>(tile_rows * strip_pitch));
  Counters formed(blocks);  // tasks of the step done
  Counters readers(blocks);  // tasks of earlier steps done that read the block's columns of T in place
  std::atomic<long> progress{0};
  enum Kind { copy_stretch, form_rows };
  struct Task {
    Kind kind;
    long step, item;  // item: the stretch of rows copied, the rows j0 + item * tile_rows ..
  };
  const auto first = [](long step) { return 1 + step * block_cols; };
  const auto stretches = [&](long step) { return (m - first(step) + stretch) / stretch; };
  const auto items = [&](long step) { return (m - first(step) + tile_rows) / tile_rows; };
  const auto own_items = [&](long step) {  // the items of a step whose rows lie in its block
    return (std::min(first(step) + block_cols, m + 1) - first(step) + tile_rows - 1) / tile_rows;
  };
  std::vector<Task> tasks;
  for (long step = 0; step < blocks; ++step) {
    for (long q = 0; q < stretches(step); ++q) tasks.push_back({copy_stretch, step, q});
    for (long q = 0; q < items(step); ++q) tasks.push_back({form_rows, step, q});
  }
  const auto ready = [&](long t) {
    const Task& task = tasks[t];
    const long step = task.step;
    if (task.kind == copy_stretch)
      return step < StepCopies::slots || load(formed, step - StepCopies::slots) == items(step - StepCopies::slots);
    return strips.ready(step) && load(readers, step) == step * own_items(step);
  };
  const auto body = [&](long t, int member) {
    const Task& task = tasks[t];
    const long step = task.step, j0 = first(step), j1 = std::min(j0 + block_cols, m + 1);
    if (task.kind == copy_stretch) {
      strips.copy(step, task.item, stretches(step), [&](long q, auto* to) {
        const long r0 = j0 + q * stretch, r1 = std::min(r0 + stretch, m + 1);
        return copy_strip(p, r0, r1, j0, j1 - j0, to + (r0 - j0), pitch, r1 - 1);
      });
    } else {
      const long a0 = j0 + task.item * tile_rows, a1 = std::min(a0 + tile_rows, m + 1);
      strips[step].visit([&]<typename Y>(const Y* y) {
        product_rows(Rows<Y>{p, m, j0, j1, a0, a1, y, pitch, x[member].data()});
      });
      count(formed, step);
      if (const long own = (a0 - 1) / block_cols; own > step) count(readers, own);
      // Steps may end out of order; the progress never goes back.
      for (long at = progress.load(std::memory_order_relaxed);
           task.item == 0 && at < j0 - 1 && !progress.compare_exchange_weak(at, j0 - 1, std::memory_order_relaxed);) {
      }
    }
    if (member == 0) chol_progress(2, progress.load(std::memory_order_relaxed), m);
    return true;
  };
  team.flow(static_cast<long>(tasks.size()), ready, body);
}

}  // namespace

bool chol_fast(Real10* p, long m, int threads) {
  if (m <= 0) return true;
  // Starting a thread costs about as much as the work of 50 rows of a small matrix.
  Team team(threads > 0 ? threads : static_cast<int>(std::min<long>(kernel_threads(), 1 + m / 50)));
  const std::vector<long> f = profile(team, p, m);
  chol_progress(0, 0, m);
  if (!factorise(team, p, f.data(), m)) return false;
  chol_progress(1, 0, m);
  invert_factor(team, p, f.data(), m);
  chol_progress(2, 0, m);
  multiply_transposed(team, p, m);
  chol_progress(2, m, m);
  return true;
}

}  // namespace geofit
