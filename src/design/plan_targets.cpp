// The targets of a plan: their items (stations, observed pairs, observations), each item's
// figure with the view's formulas, the figures of a state and what fails, worst first (assess).
#include <algorithm>
#include <cmath>
#include <limits>

#include "design/design.h"

namespace geofit::design {
namespace {

// Marks an observation without control. It sorts ahead of every finite excess in shortfalls, and
// the JSON writes it as null.
constexpr double infinite = std::numeric_limits<double>::infinity();

// The confidence semi-major axis (mm) of a horizontal covariance (mm^2); 0 where rounding left
// it negative.
double semi_major(const std::array<double, 3>& cov, double factor) {
  // The factor scales the axis, a length, and not the covariance.
  const view::PlanEllipse e = view::plan_ellipse(cov[0], cov[1], cov[2]);
  return e.present ? e.a * factor : 0;
}

// A ± B ppm of the horizontal distance of the planned positions, in mm.
double tolerance(const PlanState& state, const Targets& targets, int i, int j) {
  // With 5 mm + 2 ppm and stations 1500 m apart, the ppm part is 2 * 1e-6 * 1500 * 1000 = 3 mm and
  // the tolerance 8 mm. Heights do not enter the distance.
  const auto& p = state.network().position;
  const double metres = std::hypot(p[j][0] - p[i][0], p[j][1] - p[i][1]);
  return targets.relative_mm + targets.relative_ppm * 1e-6 * metres * 1000;
}

// Indices from observations() on stand for the rows a change would add: with 10 observations, k =
// 11 is the second joined row. Such an index needs a change that is not null.
const engine::EquationRow& item_row(const PlanState& state, int k, const Change* change) {
  return k < state.observations() ? state.row(k) : *change->joined.at(k - state.observations());
}

// Uses the same split of indices. A joined row has no cofactor in the state yet, so its redundancy
// comes from the one that adding() worked out.
double item_redundancy(const PlanState& state, int k, const Change* change) {
  return k < state.observations() ? state.redundancy(k, change) : change->joined_redundancy.at(k - state.observations());
}

// delta0 sigma / sqrt(r), r floored at the least redundancy that has an MDB.
double mdb(const Network& network, const engine::EquationRow& row, double r) {
  // The floor keeps the result finite at r = 0. With delta0 = 4, sigma = 3 and r = 0.25 the MDB is
  // 4 * 3 / 0.5 = 24.
  return network.delta0 * row.sigma / std::sqrt(std::max(r, view::unchecked_below));
}

// Both low bits must be set: a value of 1 or 2 leaves the station with an ellipse to check, while
// 3 or 7 does not.
bool fixed_in_plan(const Network& network, int i) { return (network.fixed[i] & 3) == 3; }

// The item of observation k (of `row`) for one aim, where a target asks for it.
void observation_item(const Targets& targets, int k, const engine::EquationRow& row, Item::Aim aim,
                      std::vector<Item>& items) {
  // The redundancy target is one for all observations, the MDB target depends on the type of the
  // row.
  const double target = aim == Item::redundancy ? targets.min_redundancy : targets.max_mdb.at(row.type);
  if (results::given(target)) items.push_back({aim, k, 0, 0});
}

}  // namespace

bool Targets::any() const {
  return results::given(ellipse_mm) || results::given(relative_mm) || results::given(min_redundancy) ||
         std::any_of(max_mdb.begin(), max_mdb.end(), [](double v) { return results::given(v); });
}

// The meaning of an item's index depends on its aim: a station, a pair or an observation of the
// state. The order of the items matters too, since shortfalls keeps it among equal excesses.
std::vector<Item> target_items(const PlanState& state, const Targets& targets) {
  std::vector<Item> items;
  const Network& network = state.network();
  if (results::given(targets.ellipse_mm))
    for (int i = 0; i < static_cast<int>(network.codes.size()); ++i)
      if (!fixed_in_plan(network, i)) items.push_back({Item::ellipse, i, 0, 0});
  // A pair whose last observation was removed stays in the list with a count of 0 and is no longer
  // held to the target.
  if (results::given(targets.relative_mm))
    for (int p = 0; p < static_cast<int>(state.pairs().size()); ++p)
      if (state.pairs()[p].count > 0) items.push_back({Item::relative, p, state.pairs()[p].i, state.pairs()[p].j});
  for (Item::Aim aim : {Item::redundancy, Item::mdb})
    for (int k = 0; k < state.observations(); ++k)
      if (state.active(k)) observation_item(targets, k, state.row(k), aim, items);
  return items;
}

// Lists only what the change would add to target_items, before it is applied. Stations are fixed
// in number, so no ellipse item can appear.
std::vector<Item> joined_items(const PlanState& state, const Targets& targets, const Change& change) {
  std::vector<Item> items;
  if (results::given(targets.relative_mm)) {
    auto pair = [&](int from, int to) {
      if (from == to) return;
      const int i = state.station_index(from), j = state.station_index(to);
      const int p = state.pair_of(i, j);
      // A pair that is still observed already has its item. One never observed has p = -1, which
      // does no harm because load reads the stations i and j of a relative item and not its index.
      if (p >= 0 && state.pairs()[p].count > 0) return;
      // Two joined rows may link the same stations, in either direction, and the pair must be
      // listed once.
      for (const Item& item : items)
        if (std::min(item.i, item.j) == std::min(i, j) && std::max(item.i, item.j) == std::max(i, j)) return;
      items.push_back({Item::relative, p, i, j});
    };
    for (const engine::EquationRow* row : change.joined) {
      pair(row->from, row->to);
      // An angle sights two targets from its station and so observes two pairs, as count_pairs has
      // it.
      if (row->type == horizontal_angle) pair(row->from, row->third);
    }
  }
  // The new rows are numbered on from the present observations, which is also where apply()
  // appends them.
  for (Item::Aim aim : {Item::redundancy, Item::mdb})
    for (size_t t = 0; t < change.joined.size(); ++t)
      observation_item(targets, state.observations() + static_cast<int>(t), *change.joined[t], aim, items);
  return items;
}

// Every aim is put as a ratio that exceeds 1 when the target is missed, so unlike figures can be
// compared. An MDB of 30 against 20 gives 1.5; redundancy is better when larger, so its ratio is
// inverted, and 0.15 against 0.30 gives 2.
double load(const PlanState& state, const Targets& targets, const Item& item, const Change* change) {
  const Network& network = state.network();
  switch (item.aim) {
    case Item::ellipse:
      return semi_major(state.horizontal(item.index, -1, change), network.ellipse_factor) / targets.ellipse_mm;
    case Item::relative:
      return semi_major(state.horizontal(item.i, item.j, change), network.ellipse_factor) /
             tolerance(state, targets, item.i, item.j);
    case Item::redundancy:
      return targets.min_redundancy / std::max(item_redundancy(state, item.index, change), view::unchecked_below);
    case Item::mdb: {
      const engine::EquationRow& row = item_row(state, item.index, change);
      return mdb(network, row, item_redundancy(state, item.index, change)) / targets.max_mdb.at(row.type);
    }
  }
  return 0;
}

// The figures are worked out whether or not targets are set; the targets only affect which pair
// counts as the worst.
PlanFigures plan_figures(const PlanState& state, const Targets& targets) {
  PlanFigures f;
  const Network& network = state.network();
  for (int i = 0; i < static_cast<int>(network.codes.size()); ++i) {
    if (fixed_in_plan(network, i)) continue;
    const double a = semi_major(state.horizontal(i, -1), network.ellipse_factor);
    // The negated comparison also holds against a NaN, so a figure that is not yet a number takes
    // the first value.
    if (!(a <= f.worst_ellipse_mm)) f.worst_ellipse_mm = a, f.worst_station = network.codes[i];
  }
  const bool tolerated = results::given(targets.relative_mm);
  double worst = -1;
  for (const PlanState::Pair& p : state.pairs()) {
    if (p.count == 0) continue;
    const double a = semi_major(state.horizontal(p.i, p.j), network.ellipse_factor);
    // Under a relative target the worst pair is the one that uses most of its tolerance. An
    // ellipse of 5 mm against 5 mm is reported ahead of one of 6 mm against 10 mm, so the figure
    // need not be the largest axis.
    const double measure = tolerated ? a / tolerance(state, targets, p.i, p.j) : a;
    if (measure > worst) {
      worst = measure;
      f.worst_relative_mm = a;
      f.worst_pair[0] = network.codes[p.i], f.worst_pair[1] = network.codes[p.j];
    }
  }
  for (int k = 0; k < state.observations(); ++k) {
    if (!state.active(k)) continue;
    const double r = state.redundancy(k);
    if (!(r >= f.min_redundancy)) f.min_redundancy = r, f.min_redundancy_observation = k + 1;
    const engine::EquationRow& row = state.row(k);
    // The report shows an uncontrolled observation as infinite, where load works with the floored,
    // finite value.
    const double m = r < view::unchecked_below ? infinite : mdb(network, row, r);
    double& largest = f.max_mdb.at(row.type);
    if (!(m <= largest)) largest = m;
  }
  return f;
}

std::vector<Shortfall> shortfalls(const PlanState& state, const Targets& targets) {
  std::vector<Shortfall> out;
  const Network& network = state.network();
  for (const Item& item : target_items(state, targets)) {
    const double l = load(state, targets, item);
    // A figure exactly on its target passes.
    if (!(l > 1)) continue;
    Shortfall s;
    s.excess = l - 1;
    switch (item.aim) {
      case Item::ellipse:
        s.target = "ellipse";
        s.station = network.codes[item.index];
        s.target_value = targets.ellipse_mm;
        // The load is the figure divided by the target, so multiplying gives the figure back: 1.25
        // * 20 mm = 25 mm.
        s.value = l * s.target_value;
        break;
      case Item::relative:
        s.target = "relative";
        s.from = network.codes[item.i], s.to = network.codes[item.j];
        s.target_value = tolerance(state, targets, item.i, item.j);
        s.value = l * s.target_value;
        break;
      case Item::redundancy:
      case Item::mdb: {
        const engine::EquationRow& row = state.row(item.index);
        const double r = state.redundancy(item.index);
        s.observation = item.index + 1;
        s.from = row.from, s.to = row.to, s.type = row.type;
        const bool unchecked = r < view::unchecked_below;
        if (item.aim == Item::redundancy) {
          s.target = "redundancy";
          s.target_value = targets.min_redundancy;
          // The load of a redundancy is inverted and floored, so the value is taken from the state
          // directly.
          s.value = r;
        } else {
          s.target = "mdb";
          s.target_value = targets.max_mdb.at(row.type);
          s.value = unchecked ? infinite : l * s.target_value;
        }
        // Replaces the finite excess that the floor produced, so that observations without control
        // come first.
        if (unchecked) s.excess = infinite;
        break;
      }
    }
    out.push_back(s);
  }
  // A stable sort keeps the order of target_items among equals, which includes all the infinite
  // ones.
  std::stable_sort(out.begin(), out.end(), [](const Shortfall& a, const Shortfall& b) { return a.excess > b.excess; });
  return out;
}

Assessment assess(const Network& network, const Targets& targets) {
  const PlanState state(network);
  return {plan_figures(state, targets), shortfalls(state, targets)};
}

}  // namespace geofit::design
