// auto_adjust: from field data to a clean result. The linearisation is iterated in-process until
// the coordinates stand still; then the gross errors are identified one at a time (iterative data
// snooping): the observation with the largest test value is taken out only when the test can tell
// it from every other (the correlation of their test statistics), and never one that nothing else
// checks; after each removal the network is iterated again. With the robust start, a reweighted
// adjustment (the Danish method) names the suspects first, so that several gross errors do not
// hide one another, and each is put back alone to be confirmed or cleared by its own test value.
// Every round is the program's own adjustment of a project given as texts, named NEW, so that the
// last round's report is the report geofit3 writes for NEW.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "view/view.h"
#include "next/next.h"

namespace geofit::next {
namespace {

using results::given;
using results::none;

// The observations of a round: NAME.obn less the ones taken out, and the coordinates it starts
// from.
struct Project {
  std::string cor;
  std::vector<int> numbers;  // the NAME.obn number of each observation, in order
};

struct Adjusted {
  engine::Adjustment adjustment;
  engine::ObservationCofactors cofactors;
  const results::Solution& first() const { return adjustment.run.report.solutions.front(); }
  const results::Solution& last() const { return adjustment.run.report.solutions.back(); }
  const engine::SolutionFigures& figures() const { return adjustment.figures.front(); }
};

// What the test values of one adjustment say: the observation they point at and whether it may
// go.
struct Decision {
  int suspect = -1;  // index in the round's observations; -1: none that may be removed
  bool significant = false;  // its ti above the critical value
  bool clean = false;        // no ti above the critical value, and the global test does not reject high
  bool flagged = false;      // a ti above the critical value
  bool outranked = false;    // another observation that may be removed has a larger |ti| than `only`
  double critical = none, ti = none, mdb = none, rho = none;
  std::vector<Noted> group, kept_flagged;  // the inseparable ones; flagged ones that are kept
};

class AutoRun {
 public:
  AutoRun(const results::Run& run, const std::string& name, const std::string& answers, const AutoOptions& options)
      : run_(run), name_(name), answers_(answers), options_(options),
        decimals_(coordinate_decimals(options.tolerance_mm)) {}

  AutoResult go(const results::Solution& start) {
    Round zero;
    zero.kind = Round::name_report;
    zero.change_mm = largest_correction(start).cm * 10;
    zero.sigma0 = run_.report.solutions.front().statistics.sigma0;
    zero.dof = run_.report.solutions.front().statistics.dof;
    result_.rounds.push_back(zero);
    Project p;
    p.cor = next_coordinates(run_, start, decimals_);
    for (int k = 1; k <= static_cast<int>(run_.observations.size()); ++k)
      if (!options_.drop.count(k)) p.numbers.push_back(k);
    try {
      Adjusted a = converge(p);
      if (options_.robust) a = robust_start(p, a);
      a = snooping(p, std::move(a));
      finish(p, a);
    } catch (const NotConverged&) {
      result_.converged = false;
    }
    return std::move(result_);
  }

 private:
  struct NotConverged {};

  std::string observations_text(const Project& p) const {
    std::vector<int> out;
    for (size_t k = 0, at = 0; k < run_.observations.size(); ++k) {
      if (at < p.numbers.size() && p.numbers[at] == static_cast<int>(k) + 1)
        ++at;
      else
        out.push_back(static_cast<int>(k) + 1);
    }
    return next_observations(run_, out);
  }

  // One adjustment of the round's project; `obn` its observation text (reweighted in the robust
  // start).
  Adjusted adjust(const Project& p, const std::string& obn, Round::Kind kind) {
    Adjusted out;
    out.adjustment = engine::adjust_project(name_, p.cor, obn, answers_, {}, false, [&] {
      if (out.cofactors.observations() == 0) out.cofactors = engine::ObservationCofactors::of_solution();
    });
    Round round;
    round.kind = kind;
    round.number = static_cast<int>(result_.rounds.size());
    round.change_mm = largest_correction(out.last()).cm * 10;
    round.sigma0 = out.first().statistics.sigma0;
    round.dof = out.first().statistics.dof;
    result_.rounds.push_back(round);
    return out;
  }

  bool below_tolerance(const Round& round) const { return std::fabs(round.change_mm) < options_.tolerance_mm; }

  // The coordinates of the next round: this round's corrections added.
  void advance(Project& p, const Adjusted& a) const { p.cor = next_coordinates(a.adjustment.run, a.last(), decimals_); }

  // Rounds until the largest correction is below the tolerance: the last adjustment, whose
  // approximate coordinates are p.cor.
  Adjusted converge(Project& p) {
    const std::string obn = observations_text(p);
    for (int count = 1;; ++count) {
      Adjusted a = adjust(p, obn, Round::iteration);
      if (below_tolerance(result_.rounds.back())) return a;
      if (count >= options_.max_rounds) {
        result_.end = "the linearisation did not converge in " + std::to_string(options_.max_rounds) +
                      " rounds: the last largest change is " + results::fixed(result_.rounds.back().change_mm, 4) +
                      " mm (--max-rounds, --tolerance)";
        throw NotConverged{};
      }
      advance(p, a);
    }
  }

  Noted noted(const Project& p, const Adjusted& a, int k, double rho = none) const {
    Noted n;
    n.number = p.numbers[k];
    n.new_number = k + 1;
    n.ti = a.first().observations[k].ti;
    n.redundancy = a.figures().observations[k].redundancy;
    n.rho = rho;
    n.round = static_cast<int>(result_.rounds.size()) - 1;
    return n;
  }

  // The test values of adjustment `a`: the suspect is the observation of largest |ti| that may
  // be removed (or `only`, in a reinsertion), with the correlations of its test with all others.
  Decision decide(const Project& p, const Adjusted& a, int only = -1) const {
    Decision d;
    const results::Solution& s = a.first();
    const engine::SolutionFigures& f = a.figures();
    const view::SnoopingTest snoop = view::snooping_test(s, options_.alpha);
    if (!snoop.defined) return d;
    const view::VarianceTest variance = view::variance_test(s.statistics, options_.alpha);
    const bool high = variance.defined && variance.statistic > variance.upper;
    d.critical = snoop.critical;
    d.clean = snoop.flagged.empty() && !high;
    d.flagged = !snoop.flagged.empty();
    std::vector<int> order;
    for (size_t k = 0; k < s.observations.size(); ++k)
      if (given(s.observations[k].ti)) order.push_back(static_cast<int>(k));
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return std::fabs(s.observations[i].ti) > std::fabs(s.observations[j].ti); });
    for (int k : order) {
      const bool flagged = std::fabs(s.observations[k].ti) > snoop.critical;
      const bool removable = f.observations[k].redundancy >= view::uncontrolled_below && !options_.keep.count(p.numbers[k]);
      if (only >= 0 && k != only) {
        d.outranked = d.outranked || removable;
        continue;
      }
      if (!removable) {
        if (flagged) d.kept_flagged.push_back(noted(p, a, k));
        continue;
      }
      d.suspect = k;
      d.significant = flagged;
      break;
    }
    if (d.suspect < 0) return d;
    const int i = d.suspect;
    view::Options view_options;
    const view::Reliability reliability = view::reliability(s, f, snoop.alpha0, view_options);
    d.ti = s.observations[i].ti;
    d.mdb = reliability.observations[i].mdb;
    const std::vector<double> cross = a.cofactors.cross(i);
    const auto residual_cofactor = [&](int k) {
      const double sigma = f.observations[k].sigma;
      return sigma * sigma - f.observations[k].cofactor;
    };
    const double qii = residual_cofactor(i);
    d.rho = 0;
    for (int j = 0; j < static_cast<int>(cross.size()); ++j) {
      const double qjj = residual_cofactor(j);
      const double sigma = f.observations[j].sigma;
      if (j == i || !(qjj > 1e-10 * sigma * sigma)) continue;
      const double rho = std::fabs(cross[j] / std::sqrt(qii * qjj));
      d.rho = std::max(d.rho, rho);
      if (rho > options_.separability) d.group.push_back(noted(p, a, j, rho));
    }
    return d;
  }

  void note_round(const Project& p, const Decision& d, Round::Outcome outcome) {
    Round& round = result_.rounds.back();
    round.critical = d.critical;
    if (d.suspect < 0) return;
    round.suspect = p.numbers[d.suspect];
    round.suspect_here = d.suspect + 1;
    round.ti = d.ti, round.mdb = d.mdb, round.rho = d.rho;
    round.outcome = outcome;
  }

  void remember_kept(const Decision& d) {
    for (const Noted& n : d.kept_flagged)
      if (std::none_of(result_.kept_flagged.begin(), result_.kept_flagged.end(),
                       [&](const Noted& o) { return o.number == n.number; }))
        result_.kept_flagged.push_back(n);
  }

  Noted removal(const Project& p, const Adjusted& a, const Decision& d) const {
    Noted n = noted(p, a, d.suspect, d.rho);
    n.mdb = d.mdb;
    return n;
  }

  bool may_drop_more() const { return static_cast<int>(result_.removed.size()) < options_.max_drop; }

  // Iterative data snooping from the converged adjustment `a`.
  Adjusted snooping(Project& p, Adjusted a) {
    for (;;) {
      const Decision d = decide(p, a);
      remember_kept(d);
      if (d.clean || d.suspect < 0 || !d.significant) {
        note_round(p, d, Round::none);
        result_.end = std::isnan(d.critical) ? "no test values: the network has too few redundant observations"
                      : d.clean             ? "clean: no test value above the critical value " +
                                      results::fixed(d.critical, 2) + " and the global test does not reject"
                      : !d.flagged ? "stopped: no test value is above the critical value, but the global "
                                              "test rejects on the high side: the standard errors may be too "
                                              "optimistic, or an error spreads over several observations"
                                        : "stopped: the observations whose test values are above the critical value "
                                          "are never removed (uncontrolled, or kept with --keep-obs)";
        return a;
      }
      if (!d.group.empty() && !options_.drop_inseparable) {
        note_round(p, d, Round::inseparable);
        result_.inseparable = d.group;
        result_.inseparable.insert(result_.inseparable.begin(), removal(p, a, d));
        result_.end = "stopped: the data cannot tell which of the inseparable observations is wrong; remove one "
                      "with --drop, or run again with --drop-inseparable";
        return a;
      }
      if (!may_drop_more()) {
        note_round(p, d, Round::none);
        result_.end = "stopped: " + std::to_string(options_.max_drop) +
                      " observations removed, the most --max-drop allows; test values above the critical value "
                      "remain";
        return a;
      }
      note_round(p, d, Round::removed);
      result_.removed.push_back(removal(p, a, d));
      advance(p, a);
      p.numbers.erase(p.numbers.begin() + d.suspect);
      a = converge(p);
    }
  }

  // The Danish method from the converged adjustment `a`, then the suspects put back one at a
  // time: the converged adjustment of the observations that remain.
  Adjusted robust_start(Project& p, Adjusted a) {
    const std::string obn = observations_text(p);
    const std::vector<ObservationRecord> records = a.adjustment.run.observations;
    std::vector<double> factor(records.size(), 1.0);
    for (int count = 0;; ++count) {
      if (count > 0) {
        std::vector<long double> errors;
        for (size_t k = 0; k < records.size(); ++k) errors.push_back(records[k].mse / std::sqrt(factor[k]));
        advance(p, a);
        a = adjust(p, engine::with_errors(obn, records, errors), Round::robust);
      }
      double moved = 0;
      for (size_t k = 0; k < records.size(); ++k) {
        const double r = a.figures().observations[k].redundancy;
        double f = 1;
        if (r >= view::unchecked_below) {
          const double w = std::fabs(a.first().observations[k].error) / (static_cast<double>(records[k].mse) * std::sqrt(r));
          if (w > danish_c) f = std::max(danish_floor, std::exp(1 - (w / danish_c) * (w / danish_c)));
        }
        moved = std::max(moved, std::fabs(f - factor[k]));
        factor[k] = f;
      }
      if (count > 0 && ((moved < 0.01 && below_tolerance(result_.rounds.back())) || count >= options_.max_rounds)) break;
    }
    // The suspects, mildest first; out of the adjustment while the others are tried.
    std::vector<int> suspects;
    for (size_t k = 0; k < records.size(); ++k)
      if (factor[k] < danish_suspect && !options_.keep.count(p.numbers[k])) suspects.push_back(static_cast<int>(k));
    std::stable_sort(suspects.begin(), suspects.end(), [&](int i, int j) { return factor[i] > factor[j]; });
    advance(p, a);
    const std::vector<int> all = p.numbers;
    std::set<int> out;
    for (int k : suspects) out.insert(all[k]);
    const auto without = [&](const std::set<int>& gone) {
      Project q{p.cor, {}};
      for (int number : all)
        if (!gone.count(number)) q.numbers.push_back(number);
      return q;
    };
    Project clean = without(out);
    converge(clean);
    for (int k : suspects) {
      std::set<int> others = out;
      others.erase(all[k]);
      Project trial = without(others);
      trial.cor = clean.cor;
      Adjusted tried = adjust(trial, observations_text(trial), Round::reinsertion);
      const int here = static_cast<int>(std::find(trial.numbers.begin(), trial.numbers.end(), all[k]) - trial.numbers.begin());
      const Decision d = decide(trial, tried, here);
      // Confirmed only where its test is the largest: an error left in another observation can
      // raise the test of a good one put back beside it; step 2 then takes that error first.
      const bool confirmed = d.suspect == here && d.significant && !d.outranked &&
                             (d.group.empty() || options_.drop_inseparable) && may_drop_more();
      note_round(trial, d, confirmed ? Round::confirmed : Round::cleared);
      Round& round = result_.rounds.back();
      if (d.suspect < 0) round.suspect = all[k], round.suspect_here = here + 1, round.outcome = Round::cleared;
      if (confirmed) {
        Decision named = d;
        named.suspect = here;
        result_.removed.push_back(removal(trial, tried, named));
      } else {
        result_.cleared.push_back(noted(trial, tried, here));
        out.erase(all[k]);
        advance(trial, tried);
        clean = trial;
      }
    }
    p = clean;
    return converge(p);
  }

  void finish(const Project& p, const Adjusted& a) {
    result_.converged = true;
    const engine::SolutionFigures& f = a.figures();
    for (size_t k = 0; k < f.observations.size(); ++k)
      if (f.observations[k].redundancy < view::uncontrolled_below) result_.uncontrolled.push_back(noted(p, a, static_cast<int>(k)));
    // A removed observation would follow the last one kept before it.
    for (Noted& n : result_.removed)
      n.new_number = static_cast<int>(std::lower_bound(p.numbers.begin(), p.numbers.end(), n.number) - p.numbers.begin());
    for (std::vector<Noted>* list : {&result_.kept_flagged, &result_.cleared})
      for (Noted& n : *list)
        n.new_number = static_cast<int>(std::find(p.numbers.begin(), p.numbers.end(), n.number) - p.numbers.begin()) + 1;
    result_.cor = p.cor;
    result_.obn = observations_text(p);
    result_.report = a.adjustment.run.report_text;
  }

  const results::Run& run_;
  const std::string name_, answers_;
  const AutoOptions options_;
  const int decimals_;
  AutoResult result_;
};

}  // namespace

AutoResult auto_adjust(const results::Run& run, const results::Solution& start, const std::string& name,
                       const std::string& answers, const AutoOptions& options) {
  return AutoRun(run, name, answers, options).go(start);
}

}  // namespace geofit::next
