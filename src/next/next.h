// geofit3-next: the next linearisation of a finished run, the project NEW made of NAME.cor with the
// corrections of one solution of the report added, and of NAME.obn less the observations dropped.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "results/results.h"

namespace geofit::next {

// NEW.cor: the text of NAME.cor with every X, Y, Z replaced by itself plus the correction of the
// solution (cm), with at least `decimals` decimals and at least as many as it had, and its other
// characters as they are; a fixed coordinate keeps its text.
std::string next_coordinates(const results::Run& run, const results::Solution& solution, int decimals);

// NEW.obn: the text of NAME.obn without the records numbered in `drop` (the report's "a/a"); a
// record alone on its lines goes with its lines.
std::string next_observations(const results::Run& run, const std::vector<int>& drop);

// The largest coordinate correction of a solution, in cm, with its station and axis (0 x, 1 y,
// 2 z); 0 and station 0 when every coordinate is fixed.
struct LargestCorrection {
  double cm = 0;
  int code = 0, axis = 0;
};
LargestCorrection largest_correction(const results::Solution& solution);

// The decimals of the coordinates of NEW.cor, in m: at least four, and enough that their rounding
// stays within a tenth of the tolerance (mm); at most nine.
int coordinate_decimals(double tolerance_mm);

// ---------------------------------------------------------------------------------------------
// --auto: the linearisation iterated in-process and the gross errors identified one at a time.

struct AutoOptions {
  double tolerance_mm = 0.1;  // of the largest coordinate change between two rounds
  int max_rounds = 10;        // of one iteration of the linearisation
  int max_drop = 0;           // observations removed at most
  double alpha = 0.05;        // of data snooping (Sidak over the observations tested)
  double separability = 0.9;  // |rho| above which two observations cannot be told apart
  bool drop_inseparable = false;
  bool robust = false;
  std::set<int> keep;  // NAME.obn numbers never removed
  std::set<int> drop;  // NAME.obn numbers left out from the start (--drop)
};
// Danish method of the robust start: an observation whose standardised residual w = v /
// (sigma sqrt(r)) (a-priori sigma, sigma0 = 1) exceeds danish_c has its weight multiplied by
// exp(1 - (w / danish_c)^2), at least danish_floor; weights below danish_suspect make it a
// suspect.
inline constexpr double danish_c = 2.5, danish_floor = 1e-4, danish_suspect = 0.1;

// One adjustment of the run (round 0: NAME's own report).
struct Round {
  enum Kind { name_report, iteration, robust, reinsertion } kind = iteration;
  int number = 0;
  double change_mm = 0;  // the largest coordinate correction of the round
  double sigma0 = results::none;
  int dof = 0;
  double critical = results::none;  // of |ti|, in a round whose test values were looked at
  // The observation that the round's test values point at (NAME.obn and the round's NEW.obn
  // numbers; 0: none), its ti and MDB, and the largest |rho| of its test with any other.
  int suspect = 0, suspect_here = 0;
  double ti = results::none, mdb = results::none, rho = results::none;
  enum Outcome { none, removed, inseparable, confirmed, cleared } outcome = none;
};
// An observation by its NAME.obn number, with what the log says of it.
struct Noted {
  int number = 0;       // in NAME.obn
  int new_number = 0;   // in the final NEW.obn; for a removed one, the one it would follow
  double ti = results::none, mdb = results::none, rho = results::none, redundancy = 0;
  int round = 0;
};
struct AutoResult {
  bool converged = false;
  std::vector<Round> rounds;
  std::vector<Noted> removed, uncontrolled, inseparable, kept_flagged, cleared;
  std::string end;  // how it ended, one sentence
  std::string cor, obn, report;  // the texts of NEW (when converged)
};
// From the run NAME (its figures at full precision) and the solution of its report whose
// corrections start the iteration, with the dialogs' answers `answers` (data snooping asked);
// every round's project is called `name`.
AutoResult auto_adjust(const results::Run& run, const results::Solution& start, const std::string& name,
                       const std::string& answers, const AutoOptions& options);
// NEW.log.
std::string auto_log(const results::Run& run, const std::string& name, const AutoOptions& options,
                     const AutoResult& result);

// geofit3-next with its command line (argc, argv as main has them): reads the run, writes NEW,
// returns the exit status; main is this call.
int next_command(int argc, char** argv);

}  // namespace geofit::next
