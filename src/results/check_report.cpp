// check_report and read_run: a report belongs to the project files beside it only when its header
// names their project and it lists their stations and observations, in their order, with their
// approximate coordinates and observed values to the printed digits; a report of an earlier state
// of the files is refused.
#include <cstdio>
#include <cstdlib>

#include "results/results.h"

namespace geofit::results {
namespace {

// The value as the report prints it with `decimals` decimals, read back.
double printed(long double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return std::strtod(text, nullptr);
}

// An observed value or m.s.e. as the adjustment carries it to the report: through its scratch
// file, written with six decimals and read back. Rounded there first, 100.00004999 is printed
// as 100.0001, not as the 100.0000 that a single rounding gives.
long double carried(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%Lf", v);
  return std::strtold(text, nullptr);
}

}  // namespace

void check_report(const Report& report, const std::vector<CoordinateRecord>& coordinates,
                  const std::vector<ObservationRecord>& observations, const std::string& name) {
  const std::string sl1 = name + ".sl1", cor = name + ".cor", obn = name + ".obn";
  if (report.project != name)
    throw Refused(sl1 + " line " + std::to_string(report.project_line) + ": the report is of the project " +
                  readable_name(report.project));
  const Solution& s = report.solutions.front();
  auto refuse = [&](int line, const std::string& why) {
    throw Refused(sl1 + " line " + std::to_string(line) + ": " + why + " (the report is not of the project as it is now)");
  };
  for (size_t i = 0; i < s.stations.size(); ++i) {
    const StationResult& st = s.stations[i];
    if (i >= coordinates.size() || coordinates[i].code != st.code)
      refuse(st.table_line, "station " + std::to_string(st.code) + " is not station " + std::to_string(i + 1) + " of " + cor);
    for (int c = 0; c < 3; ++c)
      if (printed(coordinates[i].xyz[c], 3) != st.approximate[c])
        refuse(st.table_line, "the approximate coordinates of station " + std::to_string(st.code) + " differ from " +
                                  cor + " line " + std::to_string(coordinates[i].line));
  }
  if (coordinates.size() != s.stations.size())
    refuse(s.stations.back().table_line, cor + " has " + std::to_string(coordinates.size()) + " stations, the report " +
                                             std::to_string(s.stations.size()));
  for (size_t t = 0; t < s.observations.size(); ++t) {
    const ObservationResult& o = s.observations[t];
    if (t >= observations.size()) refuse(o.line, obn + " has no observation " + std::to_string(o.number));
    const ObservationRecord& r = observations[t];
    if (r.from != o.from || r.to != o.to || r.third != o.third || r.code != o.type || printed(carried(r.value), 4) != o.observed ||
        printed(carried(r.mse), 2) != o.mse)
      refuse(o.line, "observation " + std::to_string(o.number) + " differs from " + obn + " line " + std::to_string(r.line));
  }
  if (observations.size() != s.observations.size())
    refuse(s.observations.back().line, obn + " has " + std::to_string(observations.size()) + " observations, the report " +
                                           std::to_string(s.observations.size()));
}

Run read_run(const std::string& dir, const std::string& name) {
  Run run;
  run.name = name;
  const std::string base = in_dir(dir, name);
  // The report first: without it there is nothing to show.
  run.report_text = file_text(base + ".sl1", name + ".sl1");
  run.coordinate_text = file_text(base + ".cor", name + ".cor");
  run.observation_text = file_text(base + ".obn", name + ".obn");
  ProjectRecords project =
      check_project_files(run.coordinate_text, name + ".cor", run.observation_text, name + ".obn");
  run.coordinates = std::move(project.coordinates);
  run.observations = std::move(project.observations);
  run.report = read_report(run.report_text, name + ".sl1");
  check_report(run.report, run.coordinates, run.observations, name);
  return run;
}

}  // namespace geofit::results
