// geofit3-view: the picture, the statistics with their critical values and p-values, and the
// machine-readable results of a finished run.
#pragma once
#include <string>
#include <vector>

#include "results/results.h"

namespace geofit::view {

using results::fixed;
using results::Run;
using results::Solution;
using results::StationResult;

struct Options {
  double alpha = 0.05;     // level of every test
  double confidence = 0;   // probability of the confidence ellipses; 0: standard ellipses
};

// Quantiles of the test distributions (Boost.Math), p in (0, 1).
double student_t_quantile(double p, double dof);
double fisher_f_quantile(double p, double dof1, double dof2);
double chi_squared_quantile(double p, double dof);

// Global test of the variance factor: the sum of weighted error squares against chi-square
// with f degrees of freedom, two-sided.
struct VarianceTest {
  bool defined = false;  // f > 0
  double statistic = 0, lower = 0, upper = 0, p_value = 0;
  bool accepted = false;
};
VarianceTest variance_test(const results::Statistics& statistics, double alpha);

// Data snooping: the critical value of ti at the per-observation level of the Sidak rule,
// alpha0 = 1 - (1 - alpha)^(1/n) over the n observations with a test value, from Student's t
// with f - 1 degrees of freedom, two-sided; the observations above it, largest |ti| first.
struct SnoopingTest {
  bool defined = false;  // the solution carries test values and f > 1
  int tested = 0, dof = 0;
  double alpha0 = 0, critical = 0;
  std::vector<double> p_values;  // two-sided p of every observation's ti (none where no ti)
  std::vector<int> flagged;      // indices into the observations, ranked
};
SnoopingTest snooping_test(const Solution& solution, double alpha);

// F test of the constraints in force of a constraint solution against the first solution.
struct ConstraintTest {
  bool defined = false;
  double statistic = 0, critical = 0, p_value = 0;
  int k = 0, f0 = 0;
  bool accepted = false;
};
ConstraintTest constraint_test(const Solution& solution, const Solution& first, double alpha);

// Factor from a standard ellipse to the two-dimensional confidence region of probability p:
// sqrt(2 F(p; 2, f)), or sqrt(chi-square(p; 2)) where f = 0 (known variance factor).
double confidence_factor(double p, int dof);
// The same for one dimension: sqrt(F(p; 1, f)), or sqrt(chi-square(p; 1)) where f = 0.
double interval_factor(double p, int dof);

// The horizontal error ellipse of a station from its covariance block (mm^2): semi-axes in mm
// and the azimuth of the major axis in grads, the report's formulas; a fixed coordinate counts
// with no variance. `present` is false for a station fixed in x and y.
struct PlanEllipse {
  bool present = false;
  double a = 0, b = 0, azimuth = 0;
};
PlanEllipse horizontal_ellipse(const StationResult& station);

// Everything the outputs show, computed once.
struct SolutionAnalysis {
  const Solution* solution = nullptr;
  VarianceTest variance;
  SnoopingTest snooping;
  ConstraintTest constraint;
  double ellipse_factor = 1;   // standard to confidence ellipse
  double vertical_factor = 1;  // standard error to confidence interval of a height
  std::vector<PlanEllipse> ellipses;  // by station
};
struct Analysis {
  const Run* run = nullptr;
  Options options;
  std::vector<SolutionAnalysis> solutions;
  std::vector<bool> instrument;  // by station: observed from (directions, angles, zenith angles)
};
Analysis analyse(const Run& run, const Options& options);
// The letters of the axes set in a mask of fixed coordinates (bit 0 x, 1 y, 2 z): "xyz", "x", "".
std::string axis_letters(int mask);

std::string html_page(const Analysis& analysis);
std::string json_results(const Analysis& analysis);
std::string csv_results(const Analysis& analysis);

// geofit3-view with its command line (argc, argv as main has them): reads the run, writes the
// outputs, returns the exit status; main is this call.
int view_command(int argc, char** argv);

}  // namespace geofit::view
