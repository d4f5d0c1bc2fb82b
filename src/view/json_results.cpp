// json_results: NAME.json, every solution of the report with its stations, observations,
// statistics (with critical values and p-values) and the constraints in force, for other tools.
// A figure the report leaves out is null; the project name's bytes that are not UTF-8 are \xHH.
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "view/view.h"

namespace geofit::view {
namespace {

using nlohmann::json;
using results::given;

// Turns one analysed run into a single JSON text. json_results builds the outer object and calls
// solution_json for each solution, which fills in its own members and calls the station,
// reliability, variance component and pair writers for the rest. Figures that may be absent pass
// through number, which writes null unless given accepts them, while tests that were not made
// become null as a whole. The tree is complete, extra members included, before negative zeros are
// removed and the text is dumped.
json number(double v) { return given(v) ? json(v) : json(nullptr); }

// Each component is tested by itself, so a vector with one missing figure still has three entries,
// for example [1.5, null, 0.2].
json triple(const double v[3]) { return json::array({number(v[0]), number(v[1]), number(v[2])}); }

// The station's figures; its ellipses scaled by k2 and its vertical interval by k1 (1: standard).
json station_json(const StationResult& st, const results::CoordinateRecord& cor, bool instrument, const PlanEllipse& e,
                  double k2, double k1) {
  json j;
  j["code"] = st.code;
  j["instrument_station"] = instrument;
  j["fixed"] = axis_letters(st.fixed);
  // These three are converted to double and do not pass through number, unlike the adjusted
  // coordinates below.
  j["approximate"] = {static_cast<double>(cor.xyz[0]), static_cast<double>(cor.xyz[1]), static_cast<double>(cor.xyz[2])};
  j["adjusted"] = triple(st.adjusted);
  j["corrections_cm"] = triple(st.correction);
  json cov;
  static const char* const names[3][3] = {{"xx", "xy", "xz"}, {"", "yy", "yz"}, {"", "", "zz"}};
  // The matrix is symmetric, so only q >= p is written: xx, xy, xz, then yy, yz, then zz. The
  // empty names below the diagonal are not reached.
  for (int p = 0; p < 3; ++p)
    for (int q = p; q < 3; ++q) cov[names[p][q]] = number(st.cov[p][q]);
  j["covariance_mm2"] = std::move(cov);
  double se[3];
  for (int c = 0; c < 3; ++c) se[c] = standard_error(st, c);
  j["standard_errors_mm"] = triple(se);
  // Component 2 is the vertical one. The product is what number tests, so with k1 = 2 a standard
  // error of 3 mm is written as 6.
  j["vertical_interval_mm"] = number(se[2] * k1);
  if (st.has_ellipsoid) {
    // Starting from an array keeps a present ellipsoid distinct from the null written when the
    // station has none.
    json axes_json = json::array();
    for (const results::Axis& ax : st.ellipsoid)
      axes_json.push_back({{"semi_axis_mm", number(ax.length)}, {"azimuth_grad", number(ax.azimuth)},
                           {"vertical_angle_grad", number(ax.vertical)}});
    j["ellipsoid"] = axes_json;
  } else {
    j["ellipsoid"] = nullptr;
  }
  static const char* const planes[3] = {"xy", "xz", "yz"};
  json ellipses;
  for (int p = 0; p < 3; ++p) {
    const results::Ellipse& el = st.ellipses[p];
    // The ellipse is null only when all three of its figures are missing. If just one is given,
    // the object is written with null for the others. The factor k2 scales the axes but not the
    // azimuth.
    ellipses[planes[p]] =
        given(el.a) || given(el.b) || given(el.azimuth)
            ? json{{"a_mm", number(el.a * k2)}, {"b_mm", number(el.b * k2)}, {"azimuth_grad", number(el.azimuth)}}
            : json(nullptr);
  }
  j["ellipses"] = std::move(ellipses);
  // The present flag decides here, so the figures of e are written without a test of each one.
  j["horizontal_ellipse"] =
      e.present ? json{{"a_mm", e.a * k2}, {"b_mm", e.b * k2}, {"azimuth_grad", e.azimuth}} : json(nullptr);
  return j;
}

// A braced list of pairs that each begin with a string becomes a JSON object. Both uncontrolled
// and weak are arrays of observation numbers; the figures of the single observations go into the
// observations array instead.
json reliability_json(const Reliability& r) {
  return {{"alpha0", r.alpha0},
          {"power", r.power},
          {"delta0", r.delta0},
          {"redundancy_sum", r.redundancy_sum},
          {"redundancy_sum_checked", r.sum_checked},
          {"uncontrolled", r.uncontrolled},
          {"weak", r.weak}};
}

// No components give an empty array. Where a component's test is not defined, accepted is null, so
// that false means a test that was made and failed.
json variance_components_json(const std::vector<VarianceComponent>& components) {
  json out = json::array();
  for (const VarianceComponent& g : components)
    out.push_back({{"type", g.type},
                   {"kind", results::type_name(g.type)},
                   {"count", g.count},
                   {"redundancy", g.redundancy},
                   {"variance_factor", number(g.variance_factor)},
                   {"lower", number(g.lower)},
                   {"upper", number(g.upper)},
                   {"accepted", g.defined ? json(g.accepted) : json(nullptr)}});
  return out;
}

// The verdict follows the tolerance: if tolerance_mm is missing, passed is null too, and false
// means a pair that was tested and failed.
json pairs_json(const std::vector<PairPrecision>& pairs) {
  json out = json::array();
  for (const PairPrecision& p : pairs)
    out.push_back({{"from", p.from},
                   {"to", p.to},
                   {"distance_m", p.distance_m},
                   {"a_mm", p.a_mm},
                   {"b_mm", p.b_mm},
                   {"azimuth_grad", p.azimuth_grad},
                   {"vertical_mm", p.vertical_mm},
                   {"tolerance_mm", number(p.tolerance_mm)},
                   {"passed", given(p.tolerance_mm) ? json(p.passed) : json(nullptr)}});
  return out;
}

// Needs sa.solution to be set, since it is dereferenced at once. The arrays read beside the
// stations and observations are matched by position alone, so they must keep the same order and be
// at least as long.
json solution_json(const Analysis& a, const SolutionAnalysis& sa) {
  const Solution& s = *sa.solution;
  json j;
  j["number"] = s.number;
  json constraints = json::array();
  static const char* const kind[5] = {"", "four points on one plane", "fixed horizontal distance",
                                      "fixed spatial distance", "two points on one horizontal plane"};
  // The type is used directly as an index into kind, so it must lie in 0 .. 4; type 3, for
  // example, is written as "fixed spatial distance".
  for (const results::Constraint& c : s.constraints)
    constraints.push_back({{"type", c.type}, {"kind", kind[c.type]}, {"points", c.points},
                           {"distance_m", number(c.distance)}, {"text", c.text}});
  j["constraints"] = std::move(constraints);

  const results::Statistics& st = s.statistics;
  json stats = {{"variance_factor", number(st.variance)}, {"sigma0", number(st.sigma0)},
                {"sum_of_weighted_error_squares", st.omega}, {"degrees_of_freedom", st.dof}};
  stats["variance_test"] =
      sa.variance.defined
          ? json{{"distribution", "chi-square"}, {"statistic", sa.variance.statistic}, {"lower", sa.variance.lower},
                 {"upper", sa.variance.upper}, {"p_value", sa.variance.p_value}, {"accepted", sa.variance.accepted}}
          : json(nullptr);
  // The flagged array is created empty here and filled below, so a test that flags nothing shows
  // [] and a test that was not made shows null.
  stats["snooping"] = sa.snooping.defined
                          ? json{{"rule", "Sidak"},
                                 {"tested", sa.snooping.tested},
                                 {"degrees_of_freedom", sa.snooping.dof},
                                 {"alpha_per_observation", sa.snooping.alpha0},
                                 {"critical_value", sa.snooping.critical},
                                 {"flagged", json::array()}}
                          : json(nullptr);
  // The test holds positions in s.observations, which are turned into observation numbers here.
  // The condition matters because indexing a null JSON value by a key would turn it into an
  // object.
  if (sa.snooping.defined)
    for (int t : sa.snooping.flagged) stats["snooping"]["flagged"].push_back(s.observations[t].number);
  stats["constraint_test"] =
      sa.constraint.defined
          ? json{{"statistic", sa.constraint.statistic}, {"k", sa.constraint.k}, {"f0", sa.constraint.f0},
                 {"critical_value", sa.constraint.critical}, {"p_value", sa.constraint.p_value},
                 {"accepted", sa.constraint.accepted}}
          : json(nullptr);
  // These are the factors that station_json receives as k2 and k1. A reader can divide by them to
  // return to standard figures: with k_2d = 2.5, an a_mm of 10 is a standard semi-axis of 4.
  stats["k_2d"] = sa.ellipse_factor;
  stats["k_1d"] = sa.vertical_factor;
  // An empty list means that no reliability was worked out, so null is written and not an object
  // of default values.
  stats["reliability"] = sa.reliability.observations.empty() ? json(nullptr) : reliability_json(sa.reliability);
  stats["variance_components"] = variance_components_json(sa.variance_components);
  j["statistics"] = std::move(stats);
  j["pairs"] = pairs_json(sa.pairs);

  json stations = json::array();
  // Index i must mean the same station in the solution, the run's coordinates, the instrument
  // flags and the plan ellipses.
  for (size_t i = 0; i < s.stations.size(); ++i)
    stations.push_back(station_json(s.stations[i], a.run->coordinates[i], a.instrument[i], sa.ellipses[i],
                                    sa.ellipse_factor, sa.vertical_factor));
  j["stations"] = std::move(stations);

  json observations = json::array();
  for (size_t t = 0; t < s.observations.size(); ++t) {
    const results::ObservationResult& o = s.observations[t];
    const ObservationReliability none;
    // Without reliability figures the default-built none stands in for the record, so the lines
    // below need no second case. The redundancy is then null by this flag, the other figures by
    // their own tests.
    const bool known = t < sa.reliability.observations.size();
    const ObservationReliability& r = known ? sa.reliability.observations[t] : none;
    const double observed = observed_value(a, s, t);
    // An external_station of 0 means that there is none and becomes null. The p-value is read at t
    // without a length check, so p_values needs an entry for each observation.
    observations.push_back({{"number", o.number},
                            {"from", o.from},
                            {"to", o.to},
                            {"third", o.third},
                            {"type", o.type},
                            {"kind", results::type_name(o.type)},
                            {"observed", observed},
                            {"mse", o.mse},
                            {"error", o.error},
                            {"adjusted", o.adjusted},
                            {"value_unit", results::value_unit(o.type)},
                            {"error_unit", results::error_unit(o.type)},
                            {"ti", number(o.ti)},
                            {"p_value", number(sa.snooping.p_values[t])},
                            {"redundancy", known ? json(r.redundancy) : json(nullptr)},
                            {"w", number(r.w)},
                            {"mdb", number(r.mdb)},
                            {"external_station", r.external_station ? json(r.external_station) : json(nullptr)},
                            {"external_mm", number(r.external_mm)},
                            {"external_horizontal_mm", number(r.external_horizontal_mm)}});
  }
  j["observations"] = std::move(observations);
  return j;
}

// A zero keeps no sign in the file: an error that the report prints as "-0.00" is 0.0 here.
void without_negative_zeros(json& j) {
  // The comparison holds for 0.0 and -0.0 alike, and both are overwritten with a positive zero.
  // Integers have no signed zero and are left alone; arrays and objects are walked down to their
  // last element.
  if (j.is_number_float() && j.get<double>() == 0)
    j = 0.0;
  else if (j.is_structured())
    for (json& element : j) without_negative_zeros(element);
}

}  // namespace

// The text in more is either empty or a JSON object whose members join the top level; json::parse
// throws if it is malformed.
std::string json_results(const Analysis& a, const std::string& more) {
  const results::Report& r = a.run->report;
  json j;
  j["project"] = results::readable_name(r.project);
  json frame = {{"type", r.free_network ? "inner constraints" : "fixed coordinates"}, {"fixed_points", json::array()}};
  for (const results::FixedPoint& p : r.fixed_points)
    frame["fixed_points"].push_back({{"code", p.code}, {"fixed", p.letters}});
  j["reference_frame"] = std::move(frame);
  j["rank_deficiency"] = r.rank_deficiency;
  j["alpha"] = a.options.alpha;
  // A confidence of 0 or less stands for standard figures and is written as null.
  j["confidence"] = a.options.confidence > 0 ? json(a.options.confidence) : json(nullptr);
  json solutions = json::array();
  for (const SolutionAnalysis& sa : a.solutions) solutions.push_back(solution_json(a, sa));
  j["solutions"] = std::move(solutions);
  j["pre_analysis"] = a.options.pre_analysis;
  if (!more.empty()) {
    const json members = json::parse(more);
    // A member with a name already in use, such as "alpha", replaces the value set above.
    for (const auto& [key, value] : members.items()) j[key] = value;
  }
  // This comes after the extra members are merged, so that their zeros are treated too.
  without_negative_zeros(j);
  // Without an indent dump writes a single line. It throws on a string that is not UTF-8, so the
  // project name had to pass through readable_name first.
  return j.dump() + "\n";
}

}  // namespace geofit::view
