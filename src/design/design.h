// geofit3-design: the pre-analysis of a planned network (its precision and reliability from the
// geometry and the instruments' standard errors alone, sigma0 = 1 a priori), its targets, the
// candidate observations that would meet them, the observations it could do without, and a
// simulation that checks the statistics themselves.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "results/results.h"
#include "view/view.h"

namespace geofit::design {

using results::none;

// What a plan must achieve; a target not asked for is none. Units: mm, error units (cc, cm).
struct Targets {
  double ellipse_mm = none;                  // semi-major axis of every station's confidence ellipse
  double relative_mm = none, relative_ppm = 0;  // every observed pair: A mm + B ppm of its distance
  double min_redundancy = none;              // every observation
  std::array<double, 7> max_mdb = {none, none, none, none, none, none, none};  // by type 1 .. 6
  bool any() const;
};

// The planned network as the planning works on it: the stations of the coordinate file (index i
// owns the unknowns 3 i - 2 .. 3 i), the cofactor matrix of the pre-analysis (packed by rows,
// cm^2 per unit weight, exact zeros for fixed coordinates), the planned observations' equations,
// and the factors of the tests: MDB = delta0 sigma / sqrt(r); a standard semi-axis times
// ellipse_factor is the confidence semi-axis (sigma0 known: sqrt(chi-square(P; 2))).
struct Network {
  std::vector<int> codes;   // station codes by index - 1
  std::vector<int> fixed;   // fixed coordinates by index - 1: bits x 1, y 2, z 4
  std::vector<std::array<double, 3>> position;  // planned x, y, z (m), by index - 1
  std::vector<double> cofactor;
  std::vector<engine::EquationRow> rows;
  double delta0 = 0;
  double ellipse_factor = 0;
};
// The network of a pre-analysis: `delta0` of the MDB, `confidence` of the ellipses (0 < P < 1).
Network planned_network(const engine::PreAnalysis& pre, const engine::PlannedProject& plan, double delta0,
                        double confidence);

// The figures the targets look at, for one state of the plan: the largest confidence semi-major
// axis of any station (mm), the relative one of the observed pair that comes nearest to (or goes
// furthest beyond) its tolerance (mm; without a tolerance the largest), the smallest redundancy
// number, the largest MDB of each observation type (error unit; none for a type the plan lacks,
// inf where one of its observations has none, a redundancy number below view::unchecked_below).
// Observations are numbered in the plan's order, the added candidates behind it in the order
// added.
struct PlanFigures {
  double worst_ellipse_mm = none;
  int worst_station = 0;
  double worst_relative_mm = none;
  int worst_pair[2] = {0, 0};
  double min_redundancy = none;
  int min_redundancy_observation = 0;  // 1-based in the plan's order
  std::array<double, 7> max_mdb = {none, none, none, none, none, none, none};
};

// One thing of the plan that fails a target, with how far: value and target in the target's
// unit; excess = value / target - 1 (for the redundancy, target / value - 1); inf where r is
// below view::unchecked_below (the MDB's value is inf there too: it has none).
struct Shortfall {
  std::string target;       // "ellipse", "relative", "redundancy", "mdb"
  int station = 0;          // ellipse: the station's code
  int from = 0, to = 0;     // relative: the pair's codes; redundancy, mdb: the observation's
  int observation = 0;      // redundancy, mdb: 1-based in the plan's order
  int type = 0;             // redundancy, mdb: observation code
  double value = 0, target_value = 0, excess = 0;
};

// The figures of the plan as the pre-analysis left it, and what fails, worst first.
struct Assessment {
  PlanFigures figures;
  std::vector<Shortfall> failing;
};
Assessment assess(const Network& network, const Targets& targets);

// One step of a recommendation or of the dropping: the observation added (its index among the
// candidates) or dropped (its index among the planned observations), and the figures after it. A
// direction that opens a new direction set adds nothing alone (its orientation takes it up), so a
// new set is opened by its best two directions in one step: `with` is the second (else -1).
struct Step {
  int index = -1, with = -1;
  PlanFigures after;
};
struct Recommendation {
  std::vector<Step> steps;  // in the order chosen
  bool met = false;         // every target holds after the last step
};
// The candidates added one at a time (greedy), each time the one whose rank-one update of the
// cofactor matrix gains most toward the targets, until they hold or no candidate gains. The gain:
// how much the sum of the excess of every failing item (Shortfall::excess, a redundancy number
// floored at view::unchecked_below) shrinks, the candidate's own redundancy, MDB and new pairs
// counted; the earlier candidate on a tie.
Recommendation recommend(const Network& network, const std::vector<engine::EquationRow>& candidates,
                         const Targets& targets);
// The planned observations left out one at a time while every target still holds, the one whose
// removal leaves the targets the widest margin first (the largest least margin of any item, 1 -
// value / target, for a redundancy number 1 - target / value); `added` (a recommendation's
// steps) is taken into the plan before, and only the planned observations are dropped. Nothing is
// dropped when no target is asked for or one fails; an observation whose removal would leave the
// plan singular (a redundancy number below view::unchecked_below) stays, a direction alone in its
// set goes freely.
std::vector<Step> drop_redundant(const Network& network, const std::vector<engine::EquationRow>& candidates,
                                 const std::vector<Step>& added, const Targets& targets);

// One observed share of the simulation with its two-sided 95 % binomial (Clopper-Pearson)
// interval and the share the statistics promise. The interval is taken at the effective count of
// independent trials: the trials, or fewer where they come in clusters that vary together (the
// stations of one set share its variance factor and its errors).
struct Share {
  long hits = 0, trials = 0;
  double share = none, lower = none, upper = none, expected = none;
  double effective_trials = none;
};
struct Simulation {
  int sets = 0;
  unsigned long seed = 0;
  Share ellipse_coverage;      // true positions inside their confidence ellipses (every station)
  Share ellipsoid_coverage;    // inside their confidence ellipsoids
  Share variance_test_accepted;
  // The planted error of one MDB flagged by data snooping; expected: snooping_power, not beta0.
  Share detected;
};
struct SimulationRequest {
  std::string name, cor, planned_obn;  // the planned project with computed values
  std::string datum_answers;           // the reference-frame dialog's answers (run_answers' form)
  int sets = 0;
  unsigned long seed = 0;
  double confidence = 0.95;            // of the ellipses and ellipsoids
  view::Options options;               // alpha of the tests, alpha0 and power of the MDB
};
// `planned`: the pre-analysis' figures of the plan (the redundancy numbers give each observation's
// MDB, delta0 sigma / sqrt(r), with delta0 from request.options' alpha0 and power).
Simulation simulate(const SimulationRequest& request, const engine::SolutionFigures& planned);

// ---------------------------------------------------------------------------------------------
// The outputs.

// Everything geofit3-design found beyond the view's figures of the plan.
struct Report {
  Targets targets;
  double confidence = 0.95;  // of the ellipses the targets speak of
  Assessment assessment;
  Recommendation recommendation;  // no steps without candidates
  bool dropped_asked = false;
  std::vector<Step> dropped;
  bool simulated = false;
  Simulation simulation;
};
// The page's sections of the report (HTML) and its members of NAME-design.json (a JSON object):
// `targets` (asked and failing), `recommendation`, `dropped`, `simulation`.
std::string report_sections(const Report& report, const engine::PlannedProject& plan);
std::string report_json(const Report& report, const engine::PlannedProject& plan);
// NEW.obn of the chosen plan: NAME.obn with the computed values, without the dropped records,
// with the recommended candidates behind it in the order chosen.
std::string chosen_plan(const engine::PlannedProject& plan, const Report& report);

// geofit3-design with its command line (argc, argv as main has them); main is this call.
int design_command(int argc, char** argv);

// ---------------------------------------------------------------------------------------------
// The simulation in its steps: the sets drawn and adjusted, then their shares counted.

// One simulated set as its adjustment left it: for every station free in x and y (in the order of
// the coordinate file) the squared distance of its true horizontal position from the adjusted one
// in the metric of the a-posteriori covariance, d' C^-1 d; the same in 3-D for every station free
// in x, y and z (NaN where C is not positive definite); the degrees of freedom; the variance
// test's verdict and whether data snooping flagged the planted error, 1 or 0 (-1 where the test
// is not defined or no observation can take an error).
struct SimulatedSet {
  int dof = 0;
  std::vector<double> horizontal, spatial;
  int variance_accepted = -1, detected = -1;
  bool operator==(const SimulatedSet&) const = default;
};
// d' C^-1 d of the first `dim` coordinates (2 or 3) of a station: d the adjusted position less
// `truth` (m) in mm, C its covariance (mm^2); NaN where C is not positive definite.
double squared_distance(const results::StationResult& station, const std::array<long double, 3>& truth, int dim);
// The sets of `request`, shared among `workers` processes (1: this process alone); the same sets
// for every count of workers. Throws Refused naming the set whose adjustment failed.
std::vector<SimulatedSet> simulated_sets(const SimulationRequest& request, const engine::SolutionFigures& planned,
                                         int workers);
// The factor from a standard region to the confidence region of probability p with f degrees of
// freedom; the ellipsoid's: sqrt(3 F(p; 3, f)), or sqrt(chi-square(p; 3)) where f = 0.
using RegionFactor = double (*)(double p, int dof);
double ellipsoid_factor(double p, int dof);
// The power of data snooping's test of one observation, two-sided at level alpha0 against
// Student's t with f - 1 degrees of freedom, for an error of delta0 of its standard deviations:
// the non-central t of the externally studentised residual. Near beta0 only for large f.
double snooping_power(double alpha0, double delta0, int dof);
// The shares of the sets, each region scaled by its factor at the set's degrees of freedom (a
// test plants a wrong factor to see it caught); `observations`, the plan's count, sets the level
// of the planted error's test and so its promise (none without it).
Simulation shares(const SimulationRequest& request, const std::vector<SimulatedSet>& sets,
                  RegionFactor ellipse = view::confidence_factor, RegionFactor ellipsoid = ellipsoid_factor,
                  size_t observations = 0);
// `hits` of `trials` with the two-sided 95 % Clopper-Pearson interval (none without trials).
Share binomial_share(long hits, long trials, double expected);
// The same for trials in clusters (hits and trials of each): the interval at the effective count
// of trials p (1 - p) / v of Korn and Graubard, v the variance of the share from the spread of
// the clusters' shares, never more than the trials.
Share clustered_share(const std::vector<std::array<long, 2>>& clusters, double expected);

}  // namespace geofit::design

// ---------------------------------------------------------------------------------------------
// The steps of the planning: the plan's cofactors under rank-one changes (no new inversion), and
// the items of its targets.

namespace geofit::design {

// One observation added to the plan or removed from it, worked out but not yet made. With the
// reduced row a~ (the direction set's orientation eliminated), u = Q a~^T is the response of the
// coordinates, and Q' = Q + factor u u^T, each observation's cofactor q_k' = q_k + factor
// cross_k^2 with cross_k = a~_k u + [same set] a_o,k orientation / set_normal; factor = -1 / d
// for an addition (d = sigma^2 + its cofactor), +1 / d for a removal (d = sigma^2 - its
// cofactor), 0 where nothing changes (a direction alone in its set).
struct Change {
  std::vector<double> u;  // by unknown - 1
  double factor = 0;
  int set = 0;            // the direction set of the observation; 0 for the other types
  double orientation = 0, set_normal = 1;
  // Added: the rows (a new set's first direction first) and their redundancy numbers after.
  std::vector<const engine::EquationRow*> joined;
  std::vector<double> joined_redundancy;
  int removed = -1;  // removed: the observation (0-based, as PlanState numbers them)
};

// The plan as the planning changes it: Q of the coordinates (full, cm^2 per unit weight), every
// observation's cofactor a Q_full a^T and reduced row, the direction sets' normals N_oo and
// N_oc, and the observed pairs. Observations are numbered 0, 1, ... : the planned ones in file
// order, then the added ones in the order added; a removed one keeps its number.
class PlanState {
 public:
  // A pair of stations that observations join (from and to; an angle's from and third too),
  // with the count of the observations in the plan that join it; by station index - 1.
  struct Pair {
    int i = 0, j = 0, count = 0;
  };

  explicit PlanState(const Network& network);
  const Network& network() const { return network_; }
  int unknowns() const { return n_; }
  int observations() const { return static_cast<int>(observed_.size()); }
  bool active(int k) const { return observed_[k].active; }
  const engine::EquationRow& row(int k) const { return *observed_[k].row; }
  int set_members(int set) const;
  int station_index(int code) const;  // 0-based
  double cofactor(long p, long q) const { return q_[(p - 1) * n_ + (q - 1)]; }
  // Redundancy number 1 - q / sigma^2 of observation k, after `change` when given.
  double redundancy(int k, const Change* change = nullptr) const;
  // The horizontal covariance xx, yy, xy (mm^2) of station i, or with j >= 0 of the coordinate
  // differences of stations i and j, after `change` when given (indices 0-based).
  std::array<double, 3> horizontal(int i, int j, const Change* change = nullptr) const;
  const std::vector<Pair>& pairs() const { return pairs_; }
  int pair_of(int i, int j) const;  // the index of the pair, -1 where no observation joined it

  // A candidate added: a direction joins its set in the plan (an empty set takes the direction
  // alone and changes nothing but opens the set); a new set opened by two directions of its
  // station: the first alone, then the second.
  Change adding(const engine::EquationRow& row) const;
  Change adding(const engine::EquationRow& first, const engine::EquationRow& second) const;
  // Observation k removed; its redundancy must be at least view::unchecked_below unless it is a
  // direction alone in its set.
  Change removing(int k) const;
  void apply(const Change& change);

 private:
  struct Observed {
    const engine::EquationRow* row = nullptr;
    bool active = true;
    double cofactor = 0;
    std::vector<std::pair<int, double>> reduced;  // a~: (unknown, coefficient)
  };
  struct Set {
    int members = 0;
    double normal = 0;                             // N_oo
    std::vector<std::pair<int, double>> coupling;  // N_oc by unknown, increasing
    std::vector<int> observations;
  };
  std::vector<std::pair<int, double>> reduced_row(const engine::EquationRow& row) const;
  double cross(int k, const Change& change) const;
  void response(const std::vector<std::pair<int, double>>& reduced, std::vector<double>& u) const;
  double dot(const std::vector<std::pair<int, double>>& reduced, const std::vector<double>& u) const;
  void join_set(const engine::EquationRow& row, int k, double sign);
  void reduce_set(int set);
  void count_pairs(const engine::EquationRow& row, int by);
  double fresh_cofactor(int k) const;

  const Network& network_;
  int n_ = 0;
  std::vector<double> q_;  // Q(p, q) at (p - 1) n + q - 1
  std::vector<Observed> observed_;
  std::vector<Set> sets_;  // by set ordinal
  std::vector<int> index_of_code_;
  std::vector<Pair> pairs_;
  std::map<std::pair<int, int>, int> pair_index_;
};

// One item of a target: a station's ellipse, an observed pair's relative ellipse, an
// observation's redundancy number or MDB. index: the station (0-based), the pair of
// PlanState::pairs(), or the observation; i, j: a pair's stations (a pair not yet observed has
// index -1); an observation index at or past PlanState::observations() is the change's joined
// row of that offset.
struct Item {
  enum Aim { ellipse, relative, redundancy, mdb } aim = ellipse;
  int index = 0, i = 0, j = 0;
};
// The items of the targets asked for, in the order of the shortfalls: stations, pairs, the
// observations' redundancy numbers, their MDB.
std::vector<Item> target_items(const PlanState& state, const Targets& targets);
// The items that a change adds: its joined rows' redundancy numbers and MDB, its pairs that no
// observation of the plan joins yet.
std::vector<Item> joined_items(const PlanState& state, const Targets& targets, const Change& change);
// The load of an item, after `change` when given: its value over its target (for a redundancy
// number the target over it), a redundancy number floored at view::unchecked_below so that the
// load stays finite; above 1 where the item fails. excess = load - 1, margin = 1 - load.
double load(const PlanState& state, const Targets& targets, const Item& item, const Change* change = nullptr);
// The figures of the state, and what fails, worst first.
PlanFigures plan_figures(const PlanState& state, const Targets& targets);
std::vector<Shortfall> shortfalls(const PlanState& state, const Targets& targets);

}  // namespace geofit::design
