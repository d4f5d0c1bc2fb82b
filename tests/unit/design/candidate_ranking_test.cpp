// The greedy recommendation and dropping, held against fresh pre-analyses: a weak station's
// fixing observation comes first and is the one whose addition, solved again, gains most; a
// target that nothing can meet stops the steps unmet; every drop leaves a plan that, solved
// again, holds every target, and the dropping ends where no further observation can go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solved_plan.h"

namespace {

using namespace solved_plan;

// HILLNET with station 10 reached only from 7: one direction of 7's set, one distance, one
// height difference; and a height difference that checks station 4's height (HILLNET has only
// the zenith angle from 5).
std::string weak_cor() { return hillnet_cor() + "10 2600.000 3900.000 150.000\n"; }
std::string weak_obn() {
  return hillnet_obn() + "7 10 17 0 5.0 1 0 0\n7 10 0 0 0.5 3 0 0\n7 10 0 0 0.3 6 0 0\n4 5 0 0 0.3 6 0 0\n";
}

// The candidates: distractors, the distance that fixes station 10 in plan (index 3), two weak
// directions that would open a set at 10, the height difference that checks its height (6).
const std::vector<std::string> weak_candidates = {
    "1 6 0 0 0.5 3 0 0\n",     "9 3 0 0 10.0 5 1.5 1.3\n", "6 5 0 0 0.3 6 0 0\n",   "4 10 0 0 0.5 3 0 0\n",
    "10 4 31 0 40.0 1 0 0\n", "10 3 31 0 40.0 1 0 0\n",   "3 10 0 0 0.3 6 0 0\n",
};
constexpr int plan_fixer = 3, height_fixer = 6;

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

design::Targets weak_targets(const SolvedPlan& plan) {
  // Every station of HILLNET holds its ellipse; station 10 does not.
  double others = 0;
  for (size_t i = 0; i + 1 < plan.ellipse_mm.size(); ++i)
    if (given(plan.ellipse_mm[i])) others = std::max(others, plan.ellipse_mm[i]);
  EXPECT_GT(plan.ellipse_mm.back(), 1.5 * others);
  design::Targets t;
  t.ellipse_mm = 1.3 * others;
  t.min_redundancy = 0.05;
  return t;
}

TEST(CandidateRanking, TheObservationThatFixesAWeakStationComesFirst) {
  const SolvedPlan plan = solve_plan(weak_cor(), weak_obn(), fixed_datum, joined_lines(weak_candidates));
  const design::Targets targets = weak_targets(plan);
  const design::Recommendation rec = design::recommend(plan.network, plan.project.candidate_rows, targets);

  // Solved again with each candidate (the two directions at 10 together), the fixer gains most.
  const double before = total_excess(plan, targets);
  EXPECT_GT(before, 1e5);  // three unchecked observations
  int best = -1;
  double most = 0;
  for (int c = 0; c < static_cast<int>(weak_candidates.size()); ++c) {
    if (c == 5) continue;
    const std::string added = c == 4 ? weak_candidates[4] + weak_candidates[5] : weak_candidates[c];
    const double gain = before - total_excess(solve_plan(weak_cor(), weak_obn() + added, fixed_datum), targets);
    if (gain > most) most = gain, best = c;
  }
  EXPECT_EQ(best, plan_fixer);
  ASSERT_GE(rec.steps.size(), 2u);
  EXPECT_EQ(rec.steps[0].index, plan_fixer);
  EXPECT_EQ(rec.steps[0].with, -1);
  // Then the height difference, and every target holds.
  EXPECT_EQ(rec.steps[1].index, height_fixer);
  EXPECT_TRUE(rec.met);
  ASSERT_EQ(rec.steps.size(), 2u);

  // The figures after each step are those of the plan with the steps' observations, solved again.
  std::string obn = weak_obn();
  for (const design::Step& step : rec.steps) {
    obn += weak_candidates[step.index];
    const SolvedPlan fresh = solve_plan(weak_cor(), obn, fixed_datum);
    EXPECT_NEAR(step.after.worst_ellipse_mm, worst_ellipse(fresh), 1e-9);
    EXPECT_NEAR(step.after.min_redundancy, least_redundancy(fresh), 1e-9);
  }
  EXPECT_EQ(total_excess(solve_plan(weak_cor(), obn, fixed_datum), targets), 0);
}

TEST(CandidateRanking, TargetsThatNoCandidateMeetsStopUnmet) {
  const SolvedPlan plan = solve_plan(weak_cor(), weak_obn(), fixed_datum, joined_lines(weak_candidates));
  // No plan holds 0.01 mm: each candidate helps a little, none enough; every one is taken once,
  // then the steps stop.
  design::Targets tight;
  tight.ellipse_mm = 0.01;
  const design::Recommendation all = design::recommend(plan.network, plan.project.candidate_rows, tight);
  EXPECT_FALSE(all.met);
  EXPECT_FALSE(all.steps.empty());
  std::vector<int> seen;
  double worst = HUGE_VAL;
  for (const design::Step& step : all.steps) {
    for (int c : {step.index, step.with})
      if (c >= 0) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << c;
        seen.push_back(c);
      }
    EXPECT_LE(step.after.worst_ellipse_mm, worst);
    worst = step.after.worst_ellipse_mm;
  }
  EXPECT_LE(seen.size(), weak_candidates.size());

  // The height of station 10 needs one of its own: without the height difference to it, a
  // redundancy target stops after the fixer in plan, unmet.
  std::vector<std::string> horizontal(weak_candidates.begin(), weak_candidates.begin() + height_fixer);
  const SolvedPlan without = solve_plan(weak_cor(), weak_obn(), fixed_datum, joined_lines(horizontal));
  design::Targets redundancy;
  redundancy.min_redundancy = 0.05;
  const design::Recommendation stopped = design::recommend(without.network, without.project.candidate_rows, redundancy);
  EXPECT_FALSE(stopped.met);
  ASSERT_EQ(stopped.steps.size(), 1u);
  EXPECT_EQ(stopped.steps[0].index, plan_fixer);
}

// With targets of every kind, the first choice is the candidate that, added and solved again,
// gains most on the items of the plan (its own redundancy number, MDB and new pairs count from
// the next step on).
TEST(CandidateRanking, TheFirstChoiceGainsMostSolvedAgain) {
  const std::vector<std::string> candidates = {
      "1 6 0 0 0.5 3 0 0\n",   "1 6 0 0 3.0 3 0 0\n",   "2 4 0 0 0.5 4 0 0\n",    "5 9 15 0 5.0 1 0 0\n",
      "2 3 21 0 5.0 1 0 0\n",  "2 9 21 0 4.0 1 0 0\n",  "9 2 0 0 10.0 5 1.5 1.3\n", "4 7 0 0 0.3 6 0 0\n",
      "2 1 3 0 8.0 2 0 0\n",   "6 8 0 0 0.8 3 0 0\n",
  };
  const SolvedPlan plan = solve_plan(hillnet_cor(), hillnet_obn(), fixed_datum, joined_lines(candidates));
  const design::Assessment now = design::assess(plan.network, {});
  struct TargetCase {
    const char* name;
    design::Targets targets;
  };
  std::vector<TargetCase> cases(6);
  cases[0].name = "relative";
  cases[0].targets.relative_mm = 0.6 * now.figures.worst_relative_mm;
  cases[1].name = "redundancy";
  cases[1].targets.min_redundancy = 0.6;
  cases[2].name = "mdb";
  cases[2].targets.max_mdb[3] = 2.2, cases[2].targets.max_mdb[4] = 2.2, cases[2].targets.max_mdb[1] = 20;
  cases[3].name = "ellipse and relative";
  cases[3].targets.ellipse_mm = 0.8 * now.figures.worst_ellipse_mm;
  cases[3].targets.relative_mm = 2, cases[3].targets.relative_ppm = 10;
  cases[4].name = "relative, the new pairs 2-4 and 6-8 long";
  cases[4].targets.relative_mm = 0.9 * now.figures.worst_relative_mm;
  cases[5].name = "relative, tighter";
  cases[5].targets.relative_mm = 0.75 * now.figures.worst_relative_mm;
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const design::Recommendation rec = design::recommend(plan.network, plan.project.candidate_rows, c.targets);
    ASSERT_FALSE(rec.steps.empty());
    const double before = total_excess(plan, c.targets);
    int best_i = -1, best_j = -1;
    double most = 0;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i)
      for (int j = i == 4 ? 5 : -1; j <= (i == 4 ? 5 : -1); ++j) {
        if (i == 5) continue;  // station 2's second direction: with the first only
        const std::string added = candidates[i] + (j < 0 ? "" : candidates[j]);
        const double gain =
            before - total_excess(solve_plan(hillnet_cor(), hillnet_obn() + added, fixed_datum), c.targets, &plan);
        if (gain > most * (1 + 1e-9)) most = gain, best_i = i, best_j = j;
      }
    EXPECT_EQ(rec.steps[0].index, best_i);
    EXPECT_EQ(rec.steps[0].with, best_j);
  }
}

// A direction set opened by two candidate directions: the pair is one step, and its figures are
// those of the plan with both, solved again.
TEST(CandidateRanking, ANewSetIsOpenedByTwoDirections) {
  const std::vector<std::string> candidates = {"10 4 31 0 5.0 1 0 0\n", "10 8 31 0 5.0 1 0 0\n", "10 3 31 0 5.0 1 0 0\n"};
  const SolvedPlan plan = solve_plan(weak_cor(), weak_obn(), fixed_datum, joined_lines(candidates));
  design::Targets targets;
  targets.min_redundancy = 0.05;
  const design::Recommendation rec = design::recommend(plan.network, plan.project.candidate_rows, targets);
  ASSERT_FALSE(rec.steps.empty());
  const design::Step& first = rec.steps[0];
  ASSERT_GE(first.with, 0);
  // The best pair, by solving again with each.
  const double before = total_excess(plan, targets);
  int best_i = -1, best_j = -1;
  double most = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const double gain =
          before - total_excess(solve_plan(weak_cor(), weak_obn() + candidates[i] + candidates[j], fixed_datum), targets);
      if (gain > most) most = gain, best_i = i, best_j = j;
    }
  EXPECT_EQ(first.index, best_i);
  EXPECT_EQ(first.with, best_j);
  const SolvedPlan fresh = solve_plan(weak_cor(), weak_obn() + candidates[best_i] + candidates[best_j], fixed_datum);
  EXPECT_NEAR(first.after.min_redundancy, least_redundancy(fresh), 1e-9);
}

// Each target set a quarter looser than the plan's figures; the relative precision just looser
// than its worst pair (9-2, which only the spatial distance 9-2 joins: leaving it out leaves the
// pair unobserved and the widest margin); the MDB of every type but the zenith angles (one of
// them has none) a tenth looser.
TEST(CandidateRanking, EveryDropKeepsEveryTarget) {
  const std::string cor = hillnet_cor(), obn = hillnet_obn();
  const SolvedPlan plan = solve_plan(cor, obn, fixed_datum);
  const design::Assessment now = design::assess(plan.network, {});
  // What each case checks beside every step: the first drop, or the end.
  struct DropCase {
    design::Targets targets;
    bool first, end;
  };
  std::vector<DropCase> cases(3);
  cases[0].targets.ellipse_mm = 1.25 * now.figures.worst_ellipse_mm;
  cases[0].targets.relative_mm = 1.25 * now.figures.worst_relative_mm;
  cases[0].targets.max_mdb[3] = 1.25 * now.figures.max_mdb[3];
  cases[0].first = true;
  cases[1].targets.relative_mm = 1.01 * now.figures.worst_relative_mm;
  cases[1].first = true;
  for (int type : {1, 2, 4, 6}) cases[2].targets.max_mdb[type] = 1.1 * now.figures.max_mdb[type];
  cases[2].end = true;
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const design::Targets& targets = cases[c].targets;
    ASSERT_GE(least_margin(plan, targets), 0);
    const std::vector<design::Step> drops = design::drop_redundant(plan.network, {}, {}, targets);
    ASSERT_GE(drops.size(), 3u);

    // The first drop leaves the widest margin of all, solved again one removal at a time.
    if (cases[c].first) {
      int widest = -1;
      double margin = -HUGE_VAL;
      for (int k = 0; k < static_cast<int>(plan.redundancy.size()); ++k) {
        if (plan.redundancy[k] < view::unchecked_below) continue;  // the plan would be singular
        const double m = least_margin(solve_plan(cor, without_lines(obn, {k}), fixed_datum), targets);
        if (m > margin) margin = m, widest = k;
      }
      EXPECT_EQ(drops[0].index, widest);
    }

    // After each drop every target holds, and the figures are those of the plan solved again.
    std::vector<int> dropped;
    for (const design::Step& step : drops) {
      SCOPED_TRACE(step.index);
      dropped.push_back(step.index);
      const SolvedPlan fresh = solve_plan(cor, without_lines(obn, dropped), fixed_datum);
      EXPECT_GE(least_margin(fresh, targets), -1e-9);
      EXPECT_NEAR(step.after.worst_ellipse_mm, worst_ellipse(fresh), 1e-9);
    }

    // None of the rest can go: each, left out too, breaks a target.
    if (!cases[c].end) continue;
    const SolvedPlan last = solve_plan(cor, without_lines(obn, dropped), fixed_datum);
    int checked = 0;
    for (int k = 0, kept = 0; k < static_cast<int>(plan.redundancy.size()); ++k) {
      if (std::count(dropped.begin(), dropped.end(), k)) continue;
      const int at = kept++;
      if (last.redundancy[at] < view::unchecked_below) continue;  // the plan would be singular
      std::vector<int> more = dropped;
      more.push_back(k);
      EXPECT_LT(least_margin(solve_plan(cor, without_lines(obn, more), fixed_datum), targets), 0) << k;
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

TEST(CandidateRanking, NothingIsDroppedFromAPlanThatFailsATarget) {
  const SolvedPlan plan = solve_plan(hillnet_cor(), hillnet_obn(), fixed_datum);
  design::Targets targets;
  targets.min_redundancy = 0.05;  // the zenith angle from 5 to 4 has none
  EXPECT_TRUE(design::drop_redundant(plan.network, {}, {}, targets).empty());
}

}  // namespace
