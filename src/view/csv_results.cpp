// csv_results and csv_observations: NAME.csv, one row per station of the first solution for CAD
// and spreadsheets, and NAME-observations.csv, one row per observation with its reliability; an
// empty field where there is no figure (a fixed coordinate, an uncontrolled observation's MDB).
#include <cmath>

#include "view/view.h"

namespace geofit::view {

std::string csv_results(const Analysis& a) {
  const SolutionAnalysis& sa = a.solutions.front();
  const Solution& s = *sa.solution;
  // A first line says which ellipses the rows hold, so that a file is never read for the other.
  std::string out = a.options.confidence > 0 ? "# ellipses: " + fixed(a.options.confidence * 100, 1) +
                                                   " % confidence, k = " + fixed(sa.ellipse_factor, 4) + "\n"
                                             : std::string("# ellipses: standard (1 sigma)\n");
  out += "code,X_m,Y_m,Z_m,sx_mm,sy_mm,sz_mm,ellipse_a_mm,ellipse_b_mm,ellipse_azimuth_grad\n";
  for (size_t i = 0; i < s.stations.size(); ++i) {
    const StationResult& st = s.stations[i];
    out += std::to_string(st.code);
    double fields[9] = {st.adjusted[0], st.adjusted[1], st.adjusted[2], results::none, results::none, results::none,
                        results::none, results::none, results::none};
    for (int c = 0; c < 3; ++c) fields[3 + c] = standard_error(st, c);
    const PlanEllipse& e = sa.ellipses[i];
    if (e.present) fields[6] = e.a * sa.ellipse_factor, fields[7] = e.b * sa.ellipse_factor, fields[8] = e.azimuth;
    static const int decimals[9] = {3, 3, 3, 2, 2, 2, 2, 2, 4};
    for (int f = 0; f < 9; ++f) {
      out += ',';
      out += fixed(fields[f], decimals[f]);
    }
    out += "\n";
  }
  return out;
}

std::string csv_observations(const Analysis& a) {
  const SolutionAnalysis& sa = a.solutions.front();
  const Solution& s = *sa.solution;
  std::string out = "number,from,to,type,error,error_unit,ti,redundancy,w,mdb,external_mm,external_station\n";
  auto field = [&out](const std::string& text) {
    out += ',';
    out += text;
  };
  for (size_t i = 0; i < s.observations.size(); ++i) {
    const results::ObservationResult& o = s.observations[i];
    out += std::to_string(o.number);
    for (const std::string& text : {std::to_string(o.from), std::to_string(o.to), std::string(results::type_name(o.type)),
                                    fixed(o.error, 2), std::string(results::error_unit(o.type)), fixed(o.ti, 2)})
      field(text);
    const ObservationReliability none;
    const ObservationReliability& r = i < sa.reliability.observations.size() ? sa.reliability.observations[i] : none;
    const bool known = i < sa.reliability.observations.size();
    field(known ? fixed(r.redundancy, 4) : "");
    for (double v : {r.w, r.mdb, r.external_mm}) field(fixed(v, 2));
    field(r.external_station ? std::to_string(r.external_station) : "");
    out += "\n";
  }
  return out;
}

}  // namespace geofit::view
