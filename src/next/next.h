// geofit3-next: the next linearisation of a finished run, the project NEW made of NAME.cor with the
// corrections of one solution of the report added, and of NAME.obn less the observations dropped.
#pragma once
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

// geofit3-next with its command line (argc, argv as main has them): reads the run, writes NEW,
// returns the exit status; main is this call.
int next_command(int argc, char** argv);

}  // namespace geofit::next
