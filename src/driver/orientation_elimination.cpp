// Elimination of the orientation unknowns (eliminate_orientations).
//
// Elimination of the orientation unknowns from the normal equations.
//
// Purpose
//   When the project has directions: the orientation unknowns are eliminated, and the right-hand
//   sides u[n2 + d] of before the elimination are saved in "tempora5" ("%.20Lf" a line).
//   The orientation block of the normal matrix is diagonal (each direction holds one orientation
//   unknown and no other observation holds any), so the unknowns n2 + d are eliminated with their
//   own diagonal: with q = n2 + d and N(p, q) the packed element,
//     u[p]      -= sum over d of N(q, p) u[q] / N(q, q),
//     N(p, p2)  -= sum over d of N(q, p2) N(q, p) / N(q, q),   p2 <= p <= n2,
//   each sum from 0 over d in increasing order, then subtracted. The orientation rows and
//   u[n2+1 .. nu] are left unchanged.
//   The fast form adds only the terms of the unknowns that a set touches (set_unknowns); the
//   others are exactly zero and leave every sum as it is, so both forms give the same bits.
//   The orientation rows N(q, p) are kept by set (set_unknowns, set_row, set_diagonal); the plain
//   loops read them through the full rows (orientation_row).
// Globals read
//   n2, nd; n, u, set_row, set_diagonal: the assembled normal equations
// Globals written
//   n[1 .. n2v], u[1 .. n2]: the reduced normal equations of the coordinate unknowns
//   set_unknowns, set_row: the elements that are zero left out
// Failure
//   Throws Failure when "tempora5" cannot be created. A set's diagonal N(q, q) is positive since
//   each set holds at least one direction.
#include <algorithm>

#include <cstdio>

#include "state/failure.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/orientation_elimination.h"
#include "driver/run.h"

namespace geofit {

void eliminate_orientations() {
  if (l[1] == 0) return;
  find_set_unknowns();
  if (plain_kernels)
    eliminate_orientations_plain();
  else
    eliminate_orientations_fast();
  // Their right-hand sides are needed again after every solution: the orientation corrections
  // are computed in u itself.
  std::FILE* file = create_run_file("tempora5", "w");
  if (!file) throw Failure{"The scratch file <tempora5> cannot be created"};
  for (long d = 1; d <= nd; ++d) std::fprintf(file, "%.20Lf\n", u[n2 + d]);
  std::fclose(file);
}

void find_set_unknowns() {
  for (long d = 1; d <= nd; ++d) {
    size_t kept = 0;
    for (size_t t = 0; t < set_unknowns[d].size(); ++t)
      if (set_row[d][t] != 0) {
        set_unknowns[d][kept] = set_unknowns[d][t];
        set_row[d][kept++] = set_row[d][t];
      }
    set_unknowns[d].resize(kept);
    set_row[d].resize(kept);
  }
}

void eliminate_orientations_plain() {
  std::vector<std::vector<real>> rows(nd + 1);
  for (int16 d = 1; d <= nd; ++d) rows[d] = orientation_row(d);
  for (long p = 1; p <= n2; ++p) {
    real sum = 0;
    for (long d = 1; d <= nd; ++d) {
      const long q = n2 + d;
      sum += rows[d][p] * u[q] / set_diagonal[d];
    }
    u[p] -= sum;
  }
  for (long p = 1; p <= n2; ++p)
    for (long p2 = 1; p2 <= p; ++p2) {
      real sum = 0;
      for (long d = 1; d <= nd; ++d) sum += rows[d][p2] * rows[d][p] / set_diagonal[d];
      n[idx(p, p2)] -= sum;
    }
}

void eliminate_orientations_fast() {
  // Each element gets its terms in increasing d, as in the plain loops: accumulate them per
  // element first, then subtract each element's sum once.
  std::vector<real> su(n2 + 1, 0);
  struct Term {
    long position;
    real value;
  };
  std::vector<Term> terms;
  for (long d = 1; d <= nd; ++d) {
    const long q = n2 + d;
    const std::vector<int16>& set = set_unknowns[d];
    const std::vector<real>& row = set_row[d];
    for (size_t a1 = 0; a1 < set.size(); ++a1) su[set[a1]] += row[a1] * u[q] / set_diagonal[d];
    for (size_t a1 = 0; a1 < set.size(); ++a1)
      for (size_t a2 = 0; a2 <= a1; ++a2)
        terms.push_back({idx(set[a1], set[a2]), row[a2] * row[a1] / set_diagonal[d]});
  }
  for (long p = 1; p <= n2; ++p) u[p] -= su[p];
  std::stable_sort(terms.begin(), terms.end(), [](const Term& first, const Term& second) { return first.position < second.position; });
  for (size_t t = 0; t < terms.size();) {
    real sum = 0;
    const long position = terms[t].position;
    for (; t < terms.size() && terms[t].position == position; ++t) sum += terms[t].value;
    n[position] -= sum;
  }
}

}  // namespace geofit
