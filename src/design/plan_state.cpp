// PlanState: the cofactors of a plan under the addition and removal of single observations, by
// rank-one updates of Q with the direction sets' orientations eliminated exactly.
//
// The full system has the coordinates and one orientation unknown a set. With the orientation
// eliminated, Q is the coordinates' block of the full inverse, and for any two observations
// a_i Q_full a_j^T = a~_i Q a~_j^T + [same set] a_o,i a_o,j / N_oo, a~ = a_c - a_o N_oc / N_oo.
// Adding a row to the full system is the rank-one update of Q_full by Q_full a^T; its
// coordinates' part is u = Q a~^T, so Q and every cofactor follow without a new inversion. A
// free network's Q is the inner-constraint pseudo-inverse; an observation's row lies in the row
// space of the normal matrix, so the same update holds for it.
//
// Q is held full (not packed) so that every row of it is a column too: u is a sum of a few
// contiguous rows, a loop the compiler vectorises.
#include <algorithm>
#include <cmath>

#include "design/design.h"

namespace geofit::design {

PlanState::PlanState(const Network& network) : network_(network) {
  const int stations = static_cast<int>(network.codes.size());
  n_ = 3 * stations;
  q_.resize(static_cast<size_t>(n_) * n_);
  for (long p = 1; p <= n_; ++p)
    for (long q = 1; q <= p; ++q)
      q_[(p - 1) * n_ + q - 1] = q_[(q - 1) * n_ + p - 1] = network.cofactor.at(static_cast<size_t>(p * (p - 1) / 2 + q - 1));
  for (int i = 0; i < stations; ++i) {
    const int code = network.codes[i];
    if (code >= static_cast<int>(index_of_code_.size())) index_of_code_.resize(code + 1, -1);
    index_of_code_[code] = i;
  }
  for (size_t k = 0; k < network.rows.size(); ++k) {
    observed_.push_back({&network.rows[k], true, 0, {}});
    count_pairs(network.rows[k], 1);
    join_set(network.rows[k], static_cast<int>(k), 1);
  }
  for (size_t s = 1; s < sets_.size(); ++s) reduce_set(static_cast<int>(s));
  for (int k = 0; k < observations(); ++k) {
    if (row(k).set == 0) observed_[k].reduced = row(k).terms;
    observed_[k].cofactor = fresh_cofactor(k);
  }
}

int PlanState::set_members(int set) const {
  return set > 0 && set < static_cast<int>(sets_.size()) ? sets_[set].members : 0;
}

int PlanState::station_index(int code) const { return index_of_code_.at(code); }

int PlanState::pair_of(int i, int j) const {
  const auto at = pair_index_.find({std::min(i, j), std::max(i, j)});
  return at == pair_index_.end() ? -1 : at->second;
}

double PlanState::redundancy(int k, const Change* change) const {
  double q = observed_[k].cofactor;
  if (change && change->factor != 0) {
    const double c = cross(k, *change);
    q += change->factor * c * c;
  }
  const double sigma = row(k).sigma;
  // As the engine's: rounding may take an uncontrolled observation's a little below 0.
  return std::max(0.0, 1 - q / (sigma * sigma));
}

std::array<double, 3> PlanState::horizontal(int i, int j, const Change* change) const {
  // Q_ii + Q_jj - Q_ij - Q_ji of the x and y unknowns of the two stations.
  auto cov = [&](int c, int e) {
    const long a = 3L * i + 1 + c, b = 3L * i + 1 + e;
    double v = cofactor(a, b);
    if (j >= 0) {
      const long a2 = 3L * j + 1 + c, b2 = 3L * j + 1 + e;
      v += cofactor(a2, b2) - cofactor(a, b2) - cofactor(a2, b);
    }
    return v;
  };
  double xx = cov(0, 0), yy = cov(1, 1), xy = cov(0, 1);
  if (change && change->factor != 0) {
    auto moved = [&](int c) { return change->u[3 * i + c] - (j >= 0 ? change->u[3 * j + c] : 0); };
    const double dx = moved(0), dy = moved(1);
    xx += change->factor * dx * dx, yy += change->factor * dy * dy, xy += change->factor * dx * dy;
  }
  return {xx * 100, yy * 100, xy * 100};  // cm^2 to mm^2
}

std::vector<std::pair<int, double>> PlanState::reduced_row(const engine::EquationRow& row) const {
  std::vector<std::pair<int, double>> reduced = row.terms;
  if (set_members(row.set) == 0) return reduced;
  const Set& set = sets_[row.set];
  const double share = row.orientation / set.normal;
  for (const auto& [unknown, coupling] : set.coupling) reduced.push_back({unknown, -share * coupling});
  return reduced;
}

void PlanState::response(const std::vector<std::pair<int, double>>& reduced, std::vector<double>& u) const {
  u.assign(n_, 0);
  for (const auto& [unknown, coefficient] : reduced) {
    const double* q = &q_[static_cast<size_t>(unknown - 1) * n_];
    for (int p = 0; p < n_; ++p) u[p] += coefficient * q[p];
  }
}

double PlanState::dot(const std::vector<std::pair<int, double>>& reduced, const std::vector<double>& u) const {
  double sum = 0;
  for (const auto& [unknown, coefficient] : reduced) sum += coefficient * u[unknown - 1];
  return sum;
}

double PlanState::cross(int k, const Change& change) const {
  double c = dot(observed_[k].reduced, change.u);
  const engine::EquationRow& r = row(k);
  if (change.set != 0 && r.set == change.set) c += r.orientation * change.orientation / change.set_normal;
  return c;
}

double PlanState::fresh_cofactor(int k) const {
  const Observed& o = observed_[k];
  double q = 0;
  for (const auto& [p, cp] : o.reduced)
    for (const auto& [r, cr] : o.reduced) q += cp * cofactor(p, r) * cr;
  const engine::EquationRow& r = row(k);
  if (r.set != 0) q += r.orientation * r.orientation / sets_[r.set].normal;
  return q;
}

Change PlanState::adding(const engine::EquationRow& row) const {
  Change change;
  change.joined = {&row};
  const double s2 = row.sigma * row.sigma;
  if (row.set != 0 && set_members(row.set) == 0) {
    // Alone in its set: its orientation takes it up entirely.
    change.joined_redundancy = {0};
    return change;
  }
  const std::vector<std::pair<int, double>> reduced = reduced_row(row);
  response(reduced, change.u);
  double d = s2 + dot(reduced, change.u);
  if (row.set != 0) {
    change.set = row.set;
    change.orientation = row.orientation;
    change.set_normal = sets_[row.set].normal;
    d += row.orientation * row.orientation / change.set_normal;
  }
  change.factor = -1 / d;
  change.joined_redundancy = {s2 / d};
  return change;
}

Change PlanState::adding(const engine::EquationRow& first, const engine::EquationRow& second) const {
  // The second direction added to the set that the first forms alone: N_oo = a_o1^2 / s1^2,
  // N_oc = a_o1 a_1 / s1^2, so a~_2 = a_2 - (a_o2 / a_o1) a_1.
  Change change;
  change.joined = {&first, &second};
  const double s1 = first.sigma * first.sigma, s2 = second.sigma * second.sigma;
  const double ratio = second.orientation / first.orientation;
  std::vector<std::pair<int, double>> reduced = second.terms;
  for (const auto& [unknown, coefficient] : first.terms) reduced.push_back({unknown, -ratio * coefficient});
  response(reduced, change.u);
  change.set = second.set;
  change.orientation = second.orientation;
  change.set_normal = first.orientation * first.orientation / s1;
  const double d = s2 + dot(reduced, change.u) + second.orientation * second.orientation / change.set_normal;
  change.factor = -1 / d;
  change.joined_redundancy = {ratio * ratio * s1 / d, s2 / d};
  return change;
}

Change PlanState::removing(int k) const {
  Change change;
  change.removed = k;
  const engine::EquationRow& r = row(k);
  if (r.set != 0 && set_members(r.set) == 1) return change;  // its orientation leaves with it
  const Observed& o = observed_[k];
  response(o.reduced, change.u);
  if (r.set != 0) change.set = r.set, change.orientation = r.orientation, change.set_normal = sets_[r.set].normal;
  change.factor = 1 / (r.sigma * r.sigma - o.cofactor);
  return change;
}

void PlanState::join_set(const engine::EquationRow& row, int k, double sign) {
  if (row.set == 0) return;
  if (row.set >= static_cast<int>(sets_.size())) sets_.resize(row.set + 1);
  Set& set = sets_[row.set];
  const double weight = sign / (row.sigma * row.sigma);
  if (sign > 0) {
    ++set.members;
    set.observations.push_back(k);
  } else {
    --set.members;
    set.observations.erase(std::find(set.observations.begin(), set.observations.end(), k));
  }
  if (set.members == 0) {
    set = Set{};
    return;
  }
  set.normal += weight * row.orientation * row.orientation;
  for (const auto& [unknown, coefficient] : row.terms) {
    auto at = std::lower_bound(set.coupling.begin(), set.coupling.end(), unknown,
                               [](const std::pair<int, double>& term, int u) { return term.first < u; });
    if (at == set.coupling.end() || at->first != unknown) at = set.coupling.insert(at, {unknown, 0.0});
    at->second += weight * row.orientation * coefficient;
  }
}

void PlanState::reduce_set(int set) {
  if (set_members(set) == 0) return;
  for (int k : sets_[set].observations) observed_[k].reduced = reduced_row(row(k));
}

void PlanState::count_pairs(const engine::EquationRow& row, int by) {
  auto count = [&](int from, int to) {
    if (from == to) return;
    const int i = station_index(from), j = station_index(to);
    auto [at, added] = pair_index_.try_emplace({std::min(i, j), std::max(i, j)}, static_cast<int>(pairs_.size()));
    if (added) pairs_.push_back({i, j, 0});
    pairs_[at->second].count += by;
  };
  count(row.from, row.to);
  if (row.type == horizontal_angle) count(row.from, row.third);
}

void PlanState::apply(const Change& change) {
  if (change.factor != 0) {
    for (int k = 0; k < observations(); ++k)
      if (observed_[k].active) {
        const double c = cross(k, change);
        observed_[k].cofactor += change.factor * c * c;
      }
    for (int p = 0; p < n_; ++p) {
      const double up = change.factor * change.u[p];
      double* q = &q_[static_cast<size_t>(p) * n_];
      for (int r = 0; r < n_; ++r) q[r] += up * change.u[r];
    }
  }
  if (change.removed >= 0) {
    Observed& o = observed_[change.removed];
    o.active = false;
    count_pairs(*o.row, -1);
    join_set(*o.row, change.removed, -1);
    reduce_set(o.row->set);
  }
  const int first = observations();
  for (const engine::EquationRow* r : change.joined) {
    observed_.push_back({r, true, 0, {}});
    count_pairs(*r, 1);
    join_set(*r, observations() - 1, 1);
  }
  if (change.joined.empty()) return;
  const int set = change.joined.front()->set;
  if (set != 0)
    reduce_set(set);
  else
    observed_.back().reduced = change.joined.front()->terms;
  for (int k = first; k < observations(); ++k) observed_[k].cofactor = fresh_cofactor(k);
}

}  // namespace geofit::design
