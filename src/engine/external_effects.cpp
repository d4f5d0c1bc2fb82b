// external_effects: the response of the coordinates to an undetected error of every observation,
// t = Q a~^T, and its largest displacement of a station, in two passes over the packed Q.
//
// Q is kept packed by rows (element (p, q), q <= p, at idx(p, q)). The unknowns are taken in
// panels of whole stations, columns [q0, q1): the panel's columns of Q, Q(u, q) for every u, are
// copied once into doubles (an 80-bit load costs four times a double's), a slice of row u for
// q <= u and element u of row q for q > u, so that every read runs along a row of Q. Then every
// observation adds the panel rows of its terms (u, c_u), c_u Q(u, q0 .. q1), in increasing u,
// to accumulators of its own, a loop of doubles that the compiler vectorises, and keeps the
// largest displacement of the panel's stations. Each element of Q is read twice in all, and
// nothing of the size of t is ever held.
#include <algorithm>
#include <cmath>
#include <vector>

#include "state/globals.h"
#include "solution/parallel.h"
#include "engine/engine.h"

namespace geofit::engine {
namespace {

// Stations a panel: 96 columns, a panel row of 768 bytes; the panel stays in the shared cache.
constexpr long panel_stations = 32;
constexpr long panel_columns = 3 * panel_stations;
// Panel rows that one member copies, and observations that one member takes, at a time.
constexpr long copy_rows = 256;
constexpr long observation_items = 64;

struct Term {
  long unknown;  // u
  double coefficient;
};

}  // namespace

void external_effects(const std::vector<ReducedRow>& rows, std::vector<ObservationFigures>& figures) {
  if (n2 == 0) return;
  // The rows with an effect, each with its terms in increasing unknown; stable, so that the
  // terms of a direction and of its set on one unknown keep their order.
  std::vector<long> wanted, first_term{0};
  std::vector<Term> terms;
  for (long i = 0; i < static_cast<long>(rows.size()); ++i) {
    if (!(rows[i].scale > 0)) continue;
    wanted.push_back(i);
    for (const auto& [u, c] : rows[i].terms) terms.push_back({u, c});
    std::stable_sort(terms.begin() + first_term.back(), terms.end(),
                     [](const Term& a, const Term& b) { return a.unknown < b.unknown; });
    first_term.push_back(static_cast<long>(terms.size()));
  }
  if (wanted.empty()) return;
  const long count = static_cast<long>(wanted.size());
  // No station is named when none moves (an observation between fixed stations): 0 mm, code 0.
  std::vector<double> largest(count, 0), horizontal(count, 0);
  std::vector<int> station(count, 0);
  // panel[u * panel_columns + q - q0] = Q(u, q); row 0 unused.
  std::vector<double> panel((n2 + 1L) * panel_columns);
  Team team(kernel_threads());
  for (long q0 = 1; q0 <= n2; q0 += panel_columns) {
    const long q1 = std::min<long>(n2 + 1, q0 + panel_columns), columns = q1 - q0;
    const Real10* row_q[panel_columns];  // row_q[q - q0][u] = Q(q, u), u <= q
    for (long q = q0; q < q1; ++q) row_q[q - q0] = &n[idx(q, 1) - 1];
    team.run((n2 + copy_rows - 1) / copy_rows, [&](long item, int) {
      const long u0 = 1 + item * copy_rows, u1 = std::min<long>(n2 + 1, u0 + copy_rows);
      for (long u = u0; u < u1; ++u) {
        const Real10* row_u = &n[idx(u, 1) - 1];
        double* out = &panel[u * panel_columns];
        for (long q = q0; q < q1; ++q) out[q - q0] = static_cast<double>(q <= u ? row_u[q] : row_q[q - q0][u]);
      }
    });
    team.run((count + observation_items - 1) / observation_items, [&](long item, int) {
      const long b0 = item * observation_items, b1 = std::min(count, b0 + observation_items);
      double t[panel_columns];
      for (long b = b0; b < b1; ++b) {
        std::fill_n(t, columns, 0.0);
        for (long k = first_term[b]; k < first_term[b + 1]; ++k) {
          const double* slice = &panel[terms[k].unknown * panel_columns];
          const double c = terms[k].coefficient;
          for (long j = 0; j < columns; ++j) t[j] += slice[j] * c;
        }
        const double scale = rows[wanted[b]].scale * 10;  // cm to mm
        for (long j = 0; j < columns; j += 3) {
          const double dx = t[j] * scale, dy = t[j + 1] * scale, dz = t[j + 2] * scale;
          const double h2 = dx * dx + dy * dy, d = std::sqrt(h2 + dz * dz);
          if (d > largest[b]) largest[b] = d, horizontal[b] = std::sqrt(h2), station[b] = idst[(q0 + j + 2) / 3];
        }
      }
    });
  }
  for (long b = 0; b < count; ++b) {
    ObservationFigures& f = figures[wanted[b]];
    f.external_mm = largest[b];
    f.external_horizontal_mm = horizontal[b];
    f.external_station = station[b];
  }
}

}  // namespace geofit::engine
