// Fuzz target of the report reader: any text is read as NAME.sl1. It is either refused with a
// message naming the file and a line within the text, or read into a report whose solutions
// agree with one another, which the page, the JSON and the CSV of geofit3-view then render.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "results/results.h"
#include "view/view.h"

namespace rs = geofit::results;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rs::Run run;
  try {
    run.report = rs::read_report(text, "NET.sl1");
  } catch (const rs::Refused& refused) {
    const std::string message = refused.what();
    const std::string head = "NET.sl1 line ";
    if (message.rfind(head, 0) != 0) std::abort();
    const long line = std::strtol(message.c_str() + head.size(), nullptr, 10);
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  const rs::Report& r = run.report;
  if (r.solutions.empty()) std::abort();
  for (const rs::Solution& s : r.solutions) {
    if (s.stations.size() != r.solutions[0].stations.size() ||
        s.observations.size() != r.solutions[0].observations.size() ||
        s.constraints.size() != static_cast<size_t>(s.number - 1))
      std::abort();
  }
  for (const rs::StationResult& st : r.solutions[0].stations) {
    rs::CoordinateRecord c;
    c.code = st.code;
    for (int k = 0; k < 3; ++k) c.xyz[k] = st.approximate[k];
    run.coordinates.push_back(c);
  }
  geofit::view::Options options;
  options.confidence = 0.95;
  const geofit::view::Analysis a = geofit::view::analyse(run, {}, options);
  const size_t total = geofit::view::html_page(a).size() + geofit::view::json_results(a).size() +
                       geofit::view::csv_results(a).size();
  if (total == 0) std::abort();
  return 0;
}
