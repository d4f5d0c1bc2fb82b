// The plan's rank-one changes against solving again: a candidate of each kind added to HILLNET
// (and one observation removed) gives the cofactors, redundancy numbers and ellipses that the
// pre-analysis of the project with that observation appended (or left out) gives, in a free
// network and with fixed coordinates; so does the prediction before the change is made, which
// is what the ranking compares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solved_plan.h"

namespace {

using namespace solved_plan;

// The largest diagonal element of the fresh Q, the scale of the tolerance of its elements.
double largest_diagonal(const std::vector<double>& packed) {
  double largest = 0;
  for (long p = 1; p * (p + 1) / 2 <= static_cast<long>(packed.size()); ++p)
    largest = std::max(largest, packed[static_cast<size_t>(p * (p + 1) / 2 - 1)]);
  return largest;
}

// The state equals the fresh solution: every element of Q, every observation's redundancy
// number (the state's observations in the order of the fresh project's), every station's
// ellipse.
void expect_state_is(const design::PlanState& state, const SolvedPlan& fresh, const std::vector<int>& order) {
  const std::vector<double>& q = fresh.pre.cofactor;
  const double scale = largest_diagonal(q);
  for (long p = 1; p <= state.unknowns(); ++p)
    for (long r = 1; r <= p; ++r)
      ASSERT_NEAR(state.cofactor(p, r), q.at(static_cast<size_t>(p * (p - 1) / 2 + r - 1)), 1e-9 * scale) << p << " " << r;
  ASSERT_EQ(order.size(), fresh.redundancy.size());
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_NEAR(state.redundancy(order[k]), fresh.redundancy[k], 1e-9) << "observation " << k + 1;
  for (size_t i = 0; i < fresh.ellipse_mm.size(); ++i) {
    if (!given(fresh.ellipse_mm[i])) continue;
    const std::array<double, 3> c = state.horizontal(static_cast<int>(i), -1);
    EXPECT_NEAR(view::plan_ellipse(c[0], c[1], c[2]).a * ellipse_factor, fresh.ellipse_mm[i], 1e-9 * fresh.ellipse_mm[i]) << i;
  }
}

// The prediction of a change not yet made equals the fresh solution: the planned observations'
// redundancy numbers, the joined ones', every station's ellipse.
void expect_prediction_is(const design::PlanState& state, const design::Change& change, const SolvedPlan& fresh) {
  const int planned = state.observations();
  for (int k = 0; k < planned; ++k) EXPECT_NEAR(state.redundancy(k, &change), fresh.redundancy[k], 1e-9) << k + 1;
  for (size_t t = 0; t < change.joined_redundancy.size(); ++t)
    EXPECT_NEAR(change.joined_redundancy[t], fresh.redundancy.at(planned + t), 1e-9) << "joined " << t;
  for (size_t i = 0; i < fresh.ellipse_mm.size(); ++i) {
    if (!given(fresh.ellipse_mm[i])) continue;
    const std::array<double, 3> c = state.horizontal(static_cast<int>(i), -1, &change);
    EXPECT_NEAR(view::plan_ellipse(c[0], c[1], c[2]).a * ellipse_factor, fresh.ellipse_mm[i], 1e-9 * fresh.ellipse_mm[i]) << i;
  }
}

// The items that a change brings, its pairs that no observation joins yet and its rows'
// redundancy numbers and MDB, have the loads of the same items solved again; the count of its
// new pairs.
int expect_joined_items_are(const design::PlanState& state, const design::Change& change, const SolvedPlan& fresh) {
  design::Targets t;
  t.relative_mm = 1, t.relative_ppm = 1;
  t.min_redundancy = 0.5;
  for (int type = 1; type <= 6; ++type) t.max_mdb[type] = 1;
  std::vector<double> expected;
  int pairs = 0;
  for (size_t p = 0; p < fresh.pairs.size(); ++p)
    if (state.pair_of(state.station_index(fresh.pairs[p][0]), state.station_index(fresh.pairs[p][1])) < 0) {
      expected.push_back(fresh.pair_mm[p] / (1 + 1e-6 * fresh.pair_m[p] * 1000));
      ++pairs;
    }
  const size_t planned = state.observations();
  for (size_t k = planned; k < fresh.redundancy.size(); ++k) expected.push_back(0.5 / fresh.redundancy[k]);
  for (size_t k = planned; k < fresh.redundancy.size(); ++k) expected.push_back(fresh.mdb[k] / 1);
  const std::vector<design::Item> items = design::joined_items(state, t, change);
  EXPECT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < std::min(items.size(), expected.size()); ++i)
    EXPECT_NEAR(design::load(state, t, items[i], &change), expected[i], 1e-9 * expected[i]) << i;
  return pairs;
}

// Candidates, each step one line, or two for a new direction set (station 2 has none in HILLNET).
struct AddedCase {
  const char* name;
  std::vector<std::string> steps;
};
const AddedCase added_cases[] = {
    {"horizontal distance", {"1 6 0 0 0.5 3 0 0\n"}},
    {"spatial distance", {"6 4 0 0 0.7 4 0 0\n"}},
    {"direction of an existing set", {"5 9 15 0 5.0 1 0 0\n"}},
    {"two directions opening a set", {"2 3 21 0 5.0 1 0 0\n2 9 21 0 4.0 1 0 0\n"}},
    {"a third direction of the set opened", {"2 3 21 0 5.0 1 0 0\n2 9 21 0 4.0 1 0 0\n", "2 8 21 0 6.0 1 0 0\n"}},
    {"zenith angle", {"9 2 0 0 10.0 5 1.5 1.3\n"}},
    {"height difference", {"4 7 0 0 0.3 6 0 0\n"}},
    {"horizontal angle", {"2 1 3 0 8.0 2 0 0\n"}},
};

TEST(RankOneUpdate, AddingACandidateEqualsSolvingAgain) {
  const std::string cor = hillnet_cor(), obn = hillnet_obn();
  int new_pairs = 0;
  for (const std::string& datum : {free_datum, fixed_datum})
    for (const AddedCase& c : added_cases) {
      SCOPED_TRACE(std::string(c.name) + (datum == free_datum ? ", free network" : ", fixed coordinates"));
      std::string candidates;
      for (const std::string& s : c.steps) candidates += s;
      const SolvedPlan plan = solve_plan(cor, obn, datum, candidates);
      const std::vector<engine::EquationRow>& rows = plan.project.candidate_rows;
      design::PlanState state(plan.network);
      std::string appended = obn;
      size_t next = 0;
      for (const std::string& step : c.steps) {
        appended += step;
        const SolvedPlan fresh = solve_plan(cor, appended, datum);
        const bool pair = std::count(step.begin(), step.end(), '\n') == 2;
        const design::Change change = pair ? state.adding(rows[next], rows[next + 1]) : state.adding(rows[next]);
        next += pair ? 2 : 1;
        expect_prediction_is(state, change, fresh);
        new_pairs += expect_joined_items_are(state, change, fresh);
        state.apply(change);
        std::vector<int> order;
        for (int k = 0; k < state.observations(); ++k) order.push_back(k);
        expect_state_is(state, fresh, order);
      }
    }
  EXPECT_GT(new_pairs, 0);
}

// Planned observations removed, by their 0-based line in HILLNET.obn.
struct RemovedCase {
  const char* name;
  int line;
};
const RemovedCase removed_cases[] = {
    {"direction of a set of three", 9},
    {"horizontal angle", 19},
    {"horizontal distance", 32},
    {"zenith angle", 40},
    {"height difference", 47},
};

TEST(RankOneUpdate, RemovingAnObservationEqualsSolvingWithoutIt) {
  const std::string cor = hillnet_cor(), obn = hillnet_obn();
  for (const std::string& datum : {free_datum, fixed_datum})
    for (const RemovedCase& c : removed_cases) {
      SCOPED_TRACE(std::string(c.name) + (datum == free_datum ? ", free network" : ", fixed coordinates"));
      const SolvedPlan plan = solve_plan(cor, obn, datum);
      const SolvedPlan fresh = solve_plan(cor, without_lines(obn, {c.line}), datum);
      design::PlanState state(plan.network);
      const design::Change change = state.removing(c.line);
      std::vector<int> order;
      for (int k = 0; k < state.observations(); ++k)
        if (k != c.line) order.push_back(k);
      for (size_t k = 0; k < order.size(); ++k)
        EXPECT_NEAR(state.redundancy(order[k], &change), fresh.redundancy[k], 1e-9) << k + 1;
      state.apply(change);
      expect_state_is(state, fresh, order);
    }
}

// A direction alone in its set tells nothing (its orientation takes it up): removing it leaves
// the plan as it was, and the set it leaves is a new set to the next direction of its station.
TEST(RankOneUpdate, ADirectionAloneInItsSetChangesNothing) {
  const std::string cor = hillnet_cor(), obn = hillnet_obn();
  const SolvedPlan plan = solve_plan(cor, obn, fixed_datum, "2 3 21 0 5.0 1 0 0\n2 9 21 0 4.0 1 0 0\n");
  const std::vector<engine::EquationRow>& rows = plan.project.candidate_rows;
  design::PlanState state(plan.network);
  state.apply(state.adding(rows[0], rows[1]));
  const int first = state.observations() - 2;
  state.apply(state.removing(first));
  ASSERT_EQ(state.set_members(rows[1].set), 1);
  EXPECT_NEAR(state.redundancy(first + 1), 0, 1e-12);
  const design::Change lone = state.removing(first + 1);
  EXPECT_EQ(lone.factor, 0);
  state.apply(lone);
  EXPECT_EQ(state.set_members(rows[1].set), 0);
  const SolvedPlan fresh = solve_plan(cor, obn, fixed_datum);
  std::vector<int> order;
  for (int k = 0; k < first; ++k) order.push_back(k);
  expect_state_is(state, fresh, order);
}

}  // namespace
