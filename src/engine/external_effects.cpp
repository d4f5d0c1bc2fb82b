// external_effects: the response of the coordinates to an undetected error of every observation,
// t = Q a~^T for a block of observations at a time, in one pass over the packed Q.
//
// Q is kept packed by rows (element (p, q), q <= p, at idx(p, q)), so a column is a strided walk
// that would miss the cache at every element. The pass takes the unknowns in chunks of columns
// [q0, q1) instead, each chunk on one member of a team: t_i[q] for q in the chunk is the sum of
// Q(q, u) c_u over the terms (u, c_u) of row i with u <= q (row q itself) and of Q(u, q) c_u over
// those with u > q (a contiguous slice of row u). Every element of Q is read once a block, and
// a block is as many observations as the accumulators of 32 MiB hold.
#include <algorithm>
#include <cmath>
#include <vector>

#include "state/globals.h"
#include "solution/parallel.h"
#include "engine/engine.h"

namespace geofit::engine {
namespace {

constexpr long accumulator_bytes = 32L << 20;
constexpr long chunk_columns = 64;

struct Term {
  int unknown;  // u
  int row;      // the observation's place in the block
  double coefficient;
};

}  // namespace

void external_effects(const std::vector<ReducedRow>& rows, std::vector<ObservationFigures>& figures) {
  std::vector<long> wanted;
  for (long i = 0; i < static_cast<long>(rows.size()); ++i)
    if (rows[i].scale > 0) wanted.push_back(i);
  if (wanted.empty() || n2 == 0) return;
  const long width = n2 + 1;
  const long block = std::max(1L, std::min<long>(wanted.size(), accumulator_bytes / (8 * width)));
  std::vector<double> t(block * width);
  Team team(kernel_threads());
  for (size_t first = 0; first < wanted.size(); first += block) {
    const long count = std::min<long>(block, wanted.size() - first);
    std::vector<Term> terms;
    for (long b = 0; b < count; ++b)
      for (const auto& [u, c] : rows[wanted[first + b]].terms) terms.push_back({u, static_cast<int>(b), c});
    std::sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) { return a.unknown < b.unknown; });
    std::fill(t.begin(), t.begin() + count * width, 0.0);
    const long chunks = (n2 + chunk_columns - 1) / chunk_columns;
    team.run(chunks, [&](long chunk, int) {
      const long q0 = 1 + chunk * chunk_columns, q1 = std::min<long>(n2 + 1, q0 + chunk_columns);
      // Row q itself: the terms on unknowns u <= q.
      for (long q = q0; q < q1; ++q) {
        const real* row = &n[idx(q, 1) - 1];  // row[u] = Q(q, u), u <= q
        for (const Term& term : terms) {
          if (term.unknown > q) break;
          t[term.row * width + q] += static_cast<double>(row[term.unknown]) * term.coefficient;
        }
      }
      // The rows u > q0 of the terms: Q(u, q) for q in the chunk, q < u.
      const auto from = std::upper_bound(terms.begin(), terms.end(), q0,
                                         [](long q, const Term& term) { return q < term.unknown; });
      for (auto term = from; term != terms.end(); ++term) {
        const long u = term->unknown;
        const real* row = &n[idx(u, 1) - 1];
        double* out = &t[term->row * width];
        const long end = std::min(q1, u);
        for (long q = q0; q < end; ++q) out[q] += static_cast<double>(row[q]) * term->coefficient;
      }
    });
    team.run(count, [&](long b, int) {
      const double* out = &t[b * width];
      const double scale = rows[wanted[first + b]].scale * 10;  // cm to mm
      // No station is named when none moves (an observation between fixed stations): 0 mm, code 0.
      double largest = 0, horizontal = 0;
      int station = 0;
      for (long st = 1; st <= n1; ++st) {
        const double dx = out[3 * st - 2] * scale, dy = out[3 * st - 1] * scale, dz = out[3 * st] * scale;
        const double h2 = dx * dx + dy * dy, d = std::sqrt(h2 + dz * dz);
        if (d > largest) largest = d, horizontal = std::sqrt(h2), station = idst[st];
      }
      ObservationFigures& f = figures[wanted[first + b]];
      f.external_mm = largest;
      f.external_horizontal_mm = horizontal;
      f.external_station = station;
    });
  }
}

}  // namespace geofit::engine
