// recommend and drop_redundant: the greedy choice of the candidate observations that gain most
// toward the targets, and of the planned observations that the targets can do without, each
// step a rank-one change of the plan's cofactors.
//
// An addition only shrinks the cofactors (Q' = Q - u u^T / d), so an item that holds now holds
// after it: a candidate's gain is the shortfall of the items that fail now, less theirs after
// it. The items it brings (its own redundancy and MDB, its new pairs) count from the next step
// on, like every item of the plan: counted in its own step, a new observation that is weak until
// a second one controls it would bar the way to the pair that meets the targets. A
// removal only widens them, so the dropping looks at every item, the tightest first, and gives
// up on a removal as soon as one item leaves less margin than the best removal so far.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "design/design.h"

namespace geofit::design {
namespace {

// A gain below this is rounding, not a gain.
constexpr double least_gain = 1e-12;

// The sum of the excess, load - 1, of the items that fail, after `change` when given.
double total_excess(const PlanState& state, const Targets& targets, const std::vector<Item>& items,
                    const Change* change) {
  double sum = 0;
  for (const Item& item : items) {
    const double l = load(state, targets, item, change);
    if (l > 1) sum += l - 1;
  }
  return sum;
}

std::vector<Item> failing_items(const PlanState& state, const Targets& targets) {
  std::vector<Item> failing;
  for (const Item& item : target_items(state, targets))
    if (load(state, targets, item) > 1) failing.push_back(item);
  return failing;
}

Change added(const PlanState& state, const std::vector<engine::EquationRow>& candidates, int index, int with) {
  return with < 0 ? state.adding(candidates.at(index)) : state.adding(candidates.at(index), candidates.at(with));
}

// Whether the item goes with observation k: its own redundancy number and MDB, a pair that no
// other observation of the plan joins.
bool leaves_with(const PlanState& state, int k, const Item& item) {
  if (item.aim == Item::redundancy || item.aim == Item::mdb) return item.index == k;
  if (item.aim == Item::ellipse || state.pairs()[item.index].count > 1) return false;
  const engine::EquationRow& row = state.row(k);
  auto joins = [&](int from, int to) {
    const int i = state.station_index(from), j = state.station_index(to);
    return std::min(i, j) == std::min(item.i, item.j) && std::max(i, j) == std::max(item.i, item.j);
  };
  return joins(row.from, row.to) || (row.type == horizontal_angle && joins(row.from, row.third));
}

}  // namespace

Recommendation recommend(const Network& network, const std::vector<engine::EquationRow>& candidates,
                         const Targets& targets) {
  PlanState state(network);
  std::vector<bool> used(candidates.size(), false);
  Recommendation out;
  std::vector<Item> failing = failing_items(state, targets);
  while (!failing.empty()) {
    const double before = total_excess(state, targets, failing, nullptr);
    int index = -1, with = -1;
    double best = least_gain;
    Change chosen;
    auto consider = [&](int i, int j, Change change) {
      const double after = total_excess(state, targets, failing, &change);
      if (before - after > best) best = before - after, index = i, with = j, chosen = std::move(change);
    };
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
      if (used[i]) continue;
      const engine::EquationRow& row = candidates[i];
      // A direction alone in a new set gains nothing; its set is opened by a pair.
      if (row.set == 0 || state.set_members(row.set) > 0) {
        consider(i, -1, added(state, candidates, i, -1));
        continue;
      }
      for (int j = i + 1; j < static_cast<int>(candidates.size()); ++j)
        if (!used[j] && candidates[j].set == row.set) consider(i, j, added(state, candidates, i, j));
    }
    if (index < 0) break;
    state.apply(chosen);
    used[index] = true;
    if (with >= 0) used[with] = true;
    out.steps.push_back({index, with, plan_figures(state, targets)});
    failing = failing_items(state, targets);
  }
  out.met = failing.empty();
  return out;
}

std::vector<Step> drop_redundant(const Network& network, const std::vector<engine::EquationRow>& candidates,
                                 const std::vector<Step>& added_steps, const Targets& targets) {
  PlanState state(network);
  for (const Step& step : added_steps) state.apply(added(state, candidates, step.index, step.with));
  std::vector<Step> out;
  if (!targets.any()) return out;
  for (;;) {
    // The items, the tightest first, so that a removal that fails shows it early.
    std::vector<std::pair<double, Item>> items;
    for (const Item& item : target_items(state, targets)) items.push_back({1 - load(state, targets, item), item});
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!items.empty() && items.front().first < 0) break;  // a target fails: nothing can go
    int best = -1;
    double widest = -std::numeric_limits<double>::infinity();
    Change chosen;
    for (int k = 0; k < static_cast<int>(network.rows.size()); ++k) {
      if (!state.active(k)) continue;
      const engine::EquationRow& row = state.row(k);
      const bool alone = row.set != 0 && state.set_members(row.set) == 1;
      if (!alone && state.redundancy(k) < view::unchecked_below) continue;  // the plan would become singular
      Change change = state.removing(k);
      double margin = std::numeric_limits<double>::infinity();
      for (const auto& [now, item] : items) {
        if (leaves_with(state, k, item)) continue;
        margin = std::min(margin, 1 - load(state, targets, item, &change));
        if (margin < 0 || margin <= widest) break;
      }
      if (margin >= 0 && margin > widest) widest = margin, best = k, chosen = std::move(change);
    }
    if (best < 0) break;
    state.apply(chosen);
    out.push_back({best, -1, plan_figures(state, targets)});
  }
  return out;
}

}  // namespace geofit::design
