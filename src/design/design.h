// geofit3-design: the pre-analysis of a planned network (its precision and reliability from the
// geometry and the instruments' standard errors alone, sigma0 = 1 a priori), its targets, the
// candidate observations that would meet them, the observations it could do without, and a
// simulation that checks the statistics themselves.
#pragma once
#include <array>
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
// number, the largest MDB of each observation type (error unit; none for a type the plan lacks).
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
// unit; excess = value / target - 1 (for the redundancy, target / value - 1; inf where r = 0).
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
// cofactor matrix gains most toward the targets, until they hold or no candidate gains.
Recommendation recommend(const Network& network, const std::vector<engine::EquationRow>& candidates,
                         const Targets& targets);
// The planned observations left out one at a time while every target still holds, the one whose
// removal leaves the targets the widest margin first; `added` (a recommendation's steps) is taken
// into the plan before.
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
  Share detected;              // the planted error of one MDB flagged by data snooping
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
// The shares of the sets, each region scaled by its factor at the set's degrees of freedom (a
// test plants a wrong factor to see it caught).
Simulation shares(const SimulationRequest& request, const std::vector<SimulatedSet>& sets,
                  RegionFactor ellipse = view::confidence_factor, RegionFactor ellipsoid = ellipsoid_factor);
// `hits` of `trials` with the two-sided 95 % Clopper-Pearson interval (none without trials).
Share binomial_share(long hits, long trials, double expected);
// The same for trials in clusters (hits and trials of each): the interval at the effective count
// of trials p (1 - p) / v of Korn and Graubard, v the variance of the share from the spread of
// the clusters' shares, never more than the trials.
Share clustered_share(const std::vector<std::array<long, 2>>& clusters, double expected);

}  // namespace geofit::design
