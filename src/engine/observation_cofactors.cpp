// ObservationCofactors: the cofactors between any two observations of a solution, for the
// correlation of their test statistics (whether the data can tell which of two is wrong).
//
// Q of the coordinates is copied once into doubles, packed; the cross cofactors of one
// observation with all the others are its response u = Q a~^T, then a~_j u for every j, and the
// orientation's share for the directions of its own set.
#include <vector>

#include "formats/formats.h"
#include "state/globals.h"
#include "state/scratch.h"
#include "engine/engine.h"

namespace geofit::engine {

ObservationCofactors ObservationCofactors::of_solution() {
  ObservationCofactors out;
  out.unknowns_ = n2;
  out.q_.resize(static_cast<size_t>(n2) * (n2 + 1) / 2);
  for (long p = 1; p <= n2; ++p)
    for (long q = 1; q <= p; ++q) out.q_[static_cast<size_t>(idx(p, q) - 1)] = static_cast<double>(n[idx(p, q)]);
  out.set_normal_.assign(static_cast<size_t>(nd) + 1, 0);
  for (int d = 1; d <= nd; ++d) out.set_normal_[d] = static_cast<double>(set_diagonal[d]);
  ScratchFiles scratch(ScratchFiles::Mode::read);
  while (scratch.read()) {
    Row row;
    row.reduced = reduced_row(coordinate_terms(iadr[iadr_code])).terms;
    if (iadr[iadr_code] == horizontal_direction) row.set = iadr[iadr_ordinal], row.orientation = static_cast<double>(a[5]);
    out.rows_.push_back(std::move(row));
  }
  return out;
}

std::vector<double> ObservationCofactors::cross(int i) const {
  std::vector<double> u(static_cast<size_t>(unknowns_) + 1, 0);
  for (const auto& [p, c] : rows_[i].reduced) {
    // Row p of Q is its packed row up to the diagonal and its column below it.
    const double* row = &q_[static_cast<size_t>(p) * (p - 1) / 2];
    for (long q = 1; q <= p; ++q) u[q] += c * row[q - 1];
    for (long q = p + 1; q <= unknowns_; ++q) u[q] += c * q_[static_cast<size_t>(q) * (q - 1) / 2 + p - 1];
  }
  std::vector<double> out(rows_.size(), 0);
  for (size_t j = 0; j < rows_.size(); ++j) {
    double sum = 0;
    for (const auto& [p, c] : rows_[j].reduced) sum += c * u[p];
    if (rows_[i].set != 0 && rows_[j].set == rows_[i].set)
      sum += rows_[i].orientation * rows_[j].orientation / set_normal_[rows_[i].set];
    out[j] = sum;
  }
  return out;
}

}  // namespace geofit::engine
