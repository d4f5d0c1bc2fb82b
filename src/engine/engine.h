// The full solution of a finished run for the companion programs: the program's own adjustment
// run again in-process and headless, checked against the report, with what the report cannot
// print (redundancy numbers, the effect of an undetected error, the covariances of pairs).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "results/results.h"

namespace geofit::engine {

// Per observation of one solution, at full precision. Units: cc for angles and directions, cm
// for lengths (the observation's error unit), mm for displacements.
struct ObservationFigures {
  double sigma = 0;       // a-priori standard error
  double cofactor = 0;    // of the adjusted value, a_i Q a_i^T, error unit^2 per unit weight
  double redundancy = 0;  // r_i = 1 - cofactor / sigma^2, the observation's share of f
  // The displacement of the stations that an error of sigma / sqrt(r_i) in this observation
  // would cause (an MDB with delta0 = 1; it scales with delta0): the largest 3-D displacement of
  // any station, that station's code and its horizontal part. None (code 0) where r_i < 1e-6;
  // 0 mm at code 0 where no station moves (an observation between fixed stations).
  double external_mm = results::none, external_horizontal_mm = results::none;
  int external_station = 0;
};

// The relative precision of two stations: the covariance of their coordinate differences,
// sigma0^2 (Q_ii + Q_jj - Q_ij - Q_ji) in mm^2 (the factor the report uses for its blocks).
struct PairFigures {
  int from = 0, to = 0;  // station codes
  double cov[3][3] = {};
  double horizontal_m = 0;  // horizontal distance of the adjusted stations
};

struct SolutionFigures {
  std::vector<ObservationFigures> observations;  // by observation number - 1
  std::vector<PairFigures> pairs;                // in the order asked for
  double redundancy_sum = 0;                     // sum of r_i, which equals f
};

// The pairs whose relative precision is wanted, by station codes.
using Pairs = std::vector<std::array<int, 2>>;

// Adjusts the project of `run` again exactly as its report says it was adjusted (the datum of
// the header, data snooping when the first solution has test values, every constraint in the
// order of the solutions), in a private temporary directory: nothing of the project's directory
// is read again, written or changed. The recomputed report must equal the report at every
// printed digit (coordinates, corrections, covariances, errors, adjusted values, ti, the
// statistics); then the figures of run.report are replaced by the full-precision ones and the
// figures of every solution returned. Throws results::Refused naming the report's line and the
// first figure that differs ("NAME.sl1 line 12: x of station 3 is 1000.123, recomputed
// 1000.125"), or why the adjustment could not be repeated; also a pair that is not two
// different stations of the network.
std::vector<SolutionFigures> full_solution(results::Run& run, const Pairs& pairs);

// The first figure of `recomputed` that differs from `printed` at the printed digits, as the
// refusal of full_solution words it (`file` names the report); "" when they are the same.
std::string first_difference(const results::Report& printed, const results::Report& recomputed,
                             const std::string& file);

// The answers that the dialogs of a run get for the report's datum, data snooping and
// constraints, in the form a piped run reads them.
std::string run_answers(const results::Report& report);

}  // namespace geofit::engine

// ---------------------------------------------------------------------------------------------
// The steps of full_solution, on the globals of the solution just reported.

namespace geofit::engine {

// One observation's row of the design matrix with its direction set's orientation unknown
// eliminated, a~ = a - a_o N_od / N_dd over the set's coordinate unknowns: the row whose product
// with Q gives the coordinates' response to the observation. (unknown, coefficient) terms.
struct ReducedRow {
  std::vector<std::pair<int, double>> terms;
  double scale = 0;  // 1 / (sigma sqrt(r)): the response to an MDB of delta0 = 1, in cm per unit
};

// The largest displacement of any station by the error of each observation: for every row with
// a scale, Q a~^T scale over all stations (external_mm, external_horizontal_mm and
// external_station of `figures`, which has an element for every row).
void external_effects(const std::vector<ReducedRow>& rows, std::vector<ObservationFigures>& figures);

// The solution just reported at full precision, in the shape of the report's (every figure the
// report prints for it: the stations' coordinates, corrections and covariance blocks, the
// observations' errors, adjusted values and ti, the statistics), with its further figures. The
// F statistic takes the first solution's Omega and f (`first`, null for the first solution).
struct SolutionAtFullPrecision {
  results::Solution solution;
  SolutionFigures figures;
  long double omega = 0;  // the sum of weighted error squares as the run has it
};
SolutionAtFullPrecision solution_figures(const Pairs& pairs, const SolutionAtFullPrecision* first);

}  // namespace geofit::engine
