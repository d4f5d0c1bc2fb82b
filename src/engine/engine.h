// The full solution of a finished run for the companion programs: the program's own adjustment
// run again in-process and headless, checked against the report, with what the report cannot
// print (redundancy numbers, the effect of an undetected error, the covariances of pairs).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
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
// The answers of the reference-frame dialog alone, the first of run_answers.
std::string datum_answers(const results::Report& report);

// ---------------------------------------------------------------------------------------------
// Projects given as texts: a planned network (the pre-analysis) and simulated observations.

// A project adjusted as `geofit3` adjusts it with the dialogs' answers `answers` (run_answers'
// form): the project's records and texts, its report read back with the figures of every
// solution at full precision, and their further figures. With `a_priori` the covariances take the
// a-priori variance factor 1 instead of the a-posteriori one (a planned network, whose values
// leave no residuals). Throws Refused where the project's check refuses it, and lets through the
// program's Failure (an adjustment that cannot be made: a datum that leaves it singular) and
// con::RunEnd (the answers ran out: a dialog asked for more than they hold).
struct Adjustment {
  results::Run run;
  std::vector<SolutionFigures> figures;
};
Adjustment adjust_project(const std::string& name, const std::string& cor, const std::string& obn,
                          const std::string& answers, const Pairs& pairs, bool a_priori,
                          const std::function<void()>& in_solution = {});

// One observation's linearised equation at the approximate coordinates, as the program forms it:
// the coefficients on the coordinate unknowns (3 i - 2, 3 i - 1, 3 i for x, y, z of the station
// of index i in the coordinate file, in cm), in cc or cm per cm; a direction's coefficient on
// the orientation unknown of its set (cc per cc) and the set's ordinal (1, 2, ... in the order
// the sets first appear), 0 for the other types.
struct EquationRow {
  int type = 0, from = 0, to = 0, third = 0;  // observation code and station codes, as in the file
  std::vector<std::pair<int, double>> terms;
  double orientation = 0;
  int set = 0;
  double sigma = 0;        // a-priori standard error, cc or cm
  long double value = 0;   // the value computed from the coordinates: grad in [0, 400) or m
  int line = 0;            // of its record in its file
};

// A planned project: NAME.obn whose values are replaced by those computed from NAME.cor (every
// other byte kept), the planned observations' equations in file order and those of the candidate
// observations. A candidate direction belongs to the direction set of its station in NAME.obn, or
// to a new set of its station (its set number is replaced by the station's). Both files are
// checked as `geofit3` checks a project, with the same messages, except that a value may be any
// number; candidates need not reach every station.
struct PlannedProject {
  std::vector<CoordinateRecord> coordinates;
  std::vector<ObservationRecord> observations;
  std::string observation_text;
  std::vector<ObservationRecord> candidates;  // as read, set numbers replaced
  std::vector<std::string> candidate_lines;   // each candidate's record with its set number and value
  std::vector<EquationRow> rows, candidate_rows;
};
PlannedProject planned_project(const std::string& name, const std::string& cor, const std::string& obn,
                               const std::string& candidates = "", const std::string& candidate_file = "");

// The observation text `obn` with the value of each of its records (`records`, as its check read
// them) replaced by `values` (grad or m, written with 9 decimals), every other byte kept.
std::string with_values(std::string_view obn, const std::vector<ObservationRecord>& records,
                        const std::vector<long double>& values);
// The same with the standard error (m.s.e., cc or cm) of each record replaced by `errors`.
std::string with_errors(std::string_view obn, const std::vector<ObservationRecord>& records,
                        const std::vector<long double>& errors);

// The pre-analysis of a planned project (its NAME.obn with computed values): the adjustment with
// the a-priori variance factor 1, and the cofactor matrix Q of the coordinate unknowns (cm^2 per
// unit weight), packed by rows: Q(p, q), 1 <= q <= p <= 3 stations, at p (p - 1) / 2 + q - 1.
// Exact zeros in the rows and columns of fixed coordinates. Throws Refused, also where the datum
// leaves the network undetermined or its dialog refuses an answer.
struct PreAnalysis {
  Adjustment adjustment;
  std::vector<double> cofactor;
};
PreAnalysis pre_analysis(const std::string& name, const std::string& cor, const std::string& planned_obn,
                         const std::string& answers, const Pairs& pairs);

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

// The row a~ of the observation just read from the scratch records (its coefficients a[1 .. ni]
// on icren, and for a direction the share of its set's orientation, whose coefficient is a[5]);
// no scale.
ReducedRow reduced_row(int ni);

// The cofactors between the observations of the solution just reported, with the direction sets'
// orientations eliminated: with Q the coordinates' cofactor matrix and N_oo the normal of a set,
// a_i Q_full a_j^T = a~_i Q a~_j^T + [same set] a_o,i a_o,j / N_oo. Taken from the globals (in
// the in_solution call of adjust_project); the residuals' cofactors follow, q_vv,ij = -a_i Q_full
// a_j^T for i != j and q_vv,ii = sigma_i^2 - a_i Q_full a_i^T.
class ObservationCofactors {
 public:
  static ObservationCofactors of_solution();
  int observations() const { return static_cast<int>(rows_.size()); }
  // a_i Q_full a_j^T of observation i (0-based) with every observation j, in error units^2.
  std::vector<double> cross(int i) const;

 private:
  struct Row {
    std::vector<std::pair<int, double>> reduced;
    int set = 0;  // the direction set's ordinal; 0 for the other types
    double orientation = 0;
  };
  long unknowns_ = 0;
  std::vector<double> q_;  // Q(p, q), q <= p, at p (p - 1) / 2 + q - 1
  std::vector<Row> rows_;
  std::vector<double> set_normal_;  // by set ordinal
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

// The full-precision figures of `full` take the places of the printed ones in `printed`.
void replace_figures(results::Solution& printed, const results::Solution& full);

// The program's run of the project NAME (the texts of NAME.cor and NAME.obn) repeated headless
// with the answers `answers`, in a private directory; every solution's figures, and the report:
// `same_text` when it is `expected` byte for byte (then not read), else its text. Throws what
// adjust_project lets through.
// The steps of a run on the project NAME given as texts, headless, with the answers `answers`: in
// a private directory (the current directory until the steps end), with the project checked and
// the run's files made; afterwards the run's files and the directory go, and the globals return
// to their initial state, however the steps end.
void private_run(const std::string& name, std::string_view cor, std::string_view obn, const std::string& answers,
                 const std::function<void()>& steps);
struct Repetition {
  std::vector<SolutionAtFullPrecision> solutions;
  bool same_text = false;
  std::string report_text;
};
Repetition repeat_run(const std::string& name, std::string_view cor, std::string_view obn, const std::string& answers,
                      const Pairs& pairs, bool a_priori, const std::string* expected,
                      const std::function<void()>& in_solution = {});

}  // namespace geofit::engine
