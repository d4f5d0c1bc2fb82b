// geofit3-view: the picture, the statistics with their critical values and p-values, and the
// machine-readable results of a finished run.
#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "results/results.h"

namespace geofit::view {

using results::fixed;
using results::Run;
using results::Solution;
using results::StationResult;

struct Options {
  double alpha = 0.05;     // level of every test
  double confidence = 0;   // probability of the confidence ellipses; 0: standard ellipses
  double alpha0 = 0;       // level of one observation's test for its MDB; 0: data snooping's
  double power = 0.80;     // power beta0 of the test at the MDB
  double weak = 0.3;       // redundancy below which an observation is weakly controlled
  // The tolerance of the relative precision of pairs, A mm + B ppm of their horizontal distance
  // (tolerance_mm < 0: none), tested at `confidence` or, without it, at 0.95.
  double tolerance_mm = -1, tolerance_ppm = 0;
  // A planned network (geofit3-design): sigma0 = 1 a priori, the values computed from the
  // coordinates, no residuals; the confidence regions are chi-square's and nothing is tested.
  bool pre_analysis = false;
};
// Redundancy below which an observation is uncontrolled: a blunder in it hardly shows.
inline constexpr double uncontrolled_below = 0.01;
// Redundancy below which no MDB exists: the observation is not checked at all.
inline constexpr double unchecked_below = 1e-6;

// Quantiles of the test distributions (Boost.Math), p in (0, 1).
double student_t_quantile(double p, double dof);
double fisher_f_quantile(double p, double dof1, double dof2);
double chi_squared_quantile(double p, double dof);
// The two-sided interval that holds a chi-square variable with dof degrees of freedom (any
// positive number) with probability 1 - alpha: its alpha/2 quantile and the upper alpha/2
// quantile, the latter from the complement for its last digits.
struct ChiSquaredInterval {
  double lower, upper;
};
ChiSquaredInterval chi_squared_interval(double alpha, double dof);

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

// The reliability of every observation of a solution, from its full solution: Baarda's w_i =
// v_i / (sigma_i sqrt(r_i)); the minimal detectable bias MDB = delta0 sigma_i / sqrt(r_i) (in the
// observation's error unit, cc or cm), delta0 = z(1 - alpha0/2) + z(beta0); the largest
// displacement of any station by an error of one MDB (mm). w, MDB and the displacement are none
// where r_i < unchecked_below.
struct ObservationReliability {
  double redundancy = 0;
  double w = results::none, mdb = results::none;
  int external_station = 0;
  double external_mm = results::none, external_horizontal_mm = results::none;
  bool uncontrolled = false, weak = false;  // r < uncontrolled_below; r < Options::weak
};
struct Reliability {
  double alpha0 = 0, power = 0, delta0 = 0;
  double redundancy_sum = 0;
  bool sum_checked = false;  // |sum r_i - f| <= 1e-6 max(f, 1)
  std::vector<ObservationReliability> observations;  // by observation
  std::vector<int> uncontrolled, weak;               // observation numbers
};
// alpha0: the level of one observation's test (see reliability_level).
Reliability reliability(const Solution& solution, const engine::SolutionFigures& figures, double alpha0,
                        const Options& options);
// The level of one observation's test: options.alpha0 when given, else the level of data
// snooping in the first solution (its Sidak level), else the Sidak level of `alpha` over all the
// observations.
double reliability_level(const Run& run, const Options& options);
// delta0 = z(1 - alpha0 / 2) + z(power), z the standard normal quantile.
double non_centrality(double alpha0, double power);

// The variance factor of one type of observation: Omega_g / r_g, Omega_g = sum p_i v_i^2 and r_g =
// sum r_i over the group, with the two-sided chi-square(r_g) interval of Omega_g at `alpha` (an
// approximation: r_g is not an integer and the groups are not independent).
struct VarianceComponent {
  int type = 0;
  int count = 0;
  double redundancy = 0, variance_factor = results::none, lower = results::none, upper = results::none;
  bool defined = false, accepted = false;  // defined: r_g > 0
};
std::vector<VarianceComponent> variance_components(const Solution& solution, const engine::SolutionFigures& figures,
                                                   double alpha);

// The relative precision of a pair of stations: the relative horizontal ellipse and vertical
// standard error, each at the solution's confidence factor (standard without --confidence), in
// mm; with a tolerance, the test of the relative confidence ellipse's semi-major axis (at the
// confidence of the options, else 0.95) against A + B 1e-6 times the horizontal distance.
struct PairPrecision {
  int from = 0, to = 0;
  double distance_m = 0, a_mm = 0, b_mm = 0, azimuth_grad = 0, vertical_mm = 0;
  double tolerance_mm = results::none;  // none without a tolerance
  double tested_a_mm = results::none;   // the semi-major axis at the tolerance's confidence
  bool passed = false;
};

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
// The error ellipse of a 2 x 2 covariance (mm^2): semi-axes (mm) and the azimuth of the major axis
// (grad, from +y towards +x, in [0, 200)); not present where the variance is negative.
PlanEllipse plan_ellipse(double cxx, double cyy, double cxy);
std::vector<PairPrecision> pair_precision(const Solution& solution, const engine::SolutionFigures& figures,
                                          const Options& options);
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
  Reliability reliability;
  std::vector<VarianceComponent> variance_components;  // types 1 .. 6 that the solution has
  std::vector<PairPrecision> pairs;
};
struct Analysis {
  const Run* run = nullptr;
  Options options;
  std::vector<SolutionAnalysis> solutions;
  std::vector<bool> instrument;  // by station: observed from (directions, angles, zenith angles)
};
// The standard error of coordinate c (0 x, 1 y, 2 z) of a station, mm; none where it is fixed.
double standard_error(const StationResult& station, int c);
// The value of observation t of a solution as NAME.obn has it, with all its digits (the report
// rounds it to four decimals).
double observed_value(const Analysis& analysis, const Solution& solution, size_t t);
// `figures` are the full solution's, one for every solution of the run; without them (a report
// read alone) a solution has no reliability, variance components or pairs.
Analysis analyse(const Run& run, const std::vector<engine::SolutionFigures>& figures, const Options& options);
// The pairs of stations that one observation joins at least (from and to; an angle's from and
// third too), each once, in the order of the observations.
engine::Pairs joined_pairs(const Run& run);
engine::Pairs joined_pairs(const std::vector<ObservationRecord>& observations);
// Every pair of stations, each once, in the order of the coordinate table.
engine::Pairs every_pair(const Run& run);
// The pairs of a file of lines "FROM TO" (station codes; blank lines and lines beginning with #
// are skipped); Refused with the file, the line and the fault where a line is not a pair of two
// different stations of the network or the file cannot be read.
engine::Pairs read_pairs(const std::string& path, const Run& run);
// The letters of the axes set in a mask of fixed coordinates (bit 0 x, 1 y, 2 z): "xyz", "x", "".
std::string axis_letters(int mask);

// `more`: further sections of another companion (HTML), shown below the plan and its statistics.
std::string html_page(const Analysis& analysis, const std::string& more = "");
// `more`: a JSON object whose members join the document's (another companion's results).
std::string json_results(const Analysis& analysis, const std::string& more = "");
std::string csv_results(const Analysis& analysis);
// The observations of the first solution with their reliability, one row each.
std::string csv_observations(const Analysis& analysis);

// The magnification of the ellipses in the plan of each solution, as the page draws them, and the
// mean spacing of the stations (m) that it follows from.
struct PlanScale {
  double spacing = 0;
  std::vector<double> ellipse;  // by solution
};
PlanScale plan_scale(const Analysis& analysis);

// The files of --export, by the extension of their names (in any case): a drawing for CAD
// programs (.dxf), a GeoPackage (.gpkg) and GeoJSON (.geojson), all made through GDAL/OGR.
enum class ExportFormat { none, dxf, gpkg, geojson };
ExportFormat export_format(const std::string& path);
// The value of --crs: "EPSG:N" of a projected coordinate system in metres that GDAL knows. ""
// with its code in `epsg`, else the fault.
std::string crs_option(const char* text, int& epsg);
// The bytes of an export of every solution: in the local frame (X east, Y north, Z height) where
// epsg is 0, else with the coordinates as easting and northing of that system (GeoJSON: turned
// into longitude and latitude). Refused when GDAL cannot make it.
std::string gis_export(const Analysis& analysis, ExportFormat format, int epsg);

// The values of the companions' options: a number that fills `text` (with `rest`, one at its
// beginning, the rest left there); a probability strictly between 0 and 1; a tolerance "Amm+Bppm",
// "Amm" or "Bppm" with A and B not negative. False for anything else.
bool number_option(const char* text, double& value, const char** rest = nullptr);
bool probability_option(const char* text, double& value);
bool tolerance_option(const char* text, double& mm, double& ppm);

// geofit3-view with its command line (argc, argv as main has them): reads the run, writes the
// outputs, returns the exit status; main is this call.
int view_command(int argc, char** argv);

}  // namespace geofit::view
