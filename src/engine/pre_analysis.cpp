// The pre-analysis of a planned network: its observations' values computed from the planned
// coordinates by the program's own equations (planned_project), and its adjustment with the
// a-priori variance factor, with the cofactor matrix kept for the planning (pre_analysis).
//
// The values come from a first headless pass that forms the equations with a placeholder value
// in every record: the program's misclosure, observed minus computed, then gives the computed
// value exactly as the adjustment will compute it (the orientation of a set from its first
// direction, the instrument and target heights of a zenith angle).
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "formats/formats.h"
#include "state/failure.h"
#include "state/globals.h"
#include "state/scratch.h"
#include "platform/console.h"
#include "driver/run.h"
#include "engine/engine.h"

namespace geofit::engine {
namespace {

// A value every observation type accepts (an angle, a distance, a height difference).
constexpr const char* placeholder = "1";

// Where the tokens of a record stand in its file's text: [begin, end) of token `t` (0-based).
struct Span {
  size_t begin = 0, end = 0;
};
Span token_span(std::string_view text, const ObservationRecord& record, int t) {
  Tokens tokens(text.substr(record.begin, record.end - record.begin));
  std::string token;
  int line = 0;
  for (int k = 0; k <= t; ++k) tokens.next(token, line);
  return {record.begin + tokens.begin(), record.begin + tokens.end()};
}

// The text with the tokens of `spans` (in increasing order) replaced by `with`.
std::string replaced(std::string_view text, const std::vector<std::pair<Span, std::string>>& spans) {
  std::string out;
  size_t at = 0;
  for (const auto& [span, with] : spans) {
    out.append(text.substr(at, span.begin - at));
    out += with;
    at = span.end;
  }
  out.append(text.substr(at));
  return out;
}

// The value as the observation file holds it: grads with 9 decimals (1e-5 cc), metres with 9.
std::string value_text(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9Lf", value);
  return buffer;
}

// The text with field `field` of each record replaced by its number of `numbers`.
std::string with_field(std::string_view obn, const std::vector<ObservationRecord>& records, int field,
                       const std::vector<long double>& numbers) {
  std::vector<std::pair<Span, std::string>> spans;
  for (size_t k = 0; k < records.size(); ++k)
    spans.push_back({token_span(obn, records[k], field), value_text(numbers.at(k))});
  return replaced(obn, spans);
}

// A candidate's record as a line of its own, with its set number and the value `value`.
std::string candidate_line(std::string_view text, const ObservationRecord& o, const std::string& value) {
  std::vector<std::pair<Span, std::string>> fields = {{token_span(text, o, 2), std::to_string(o.third)},
                                                      {token_span(text, o, 3), value}};
  for (auto& [span, with] : fields) span.begin -= o.begin, span.end -= o.begin;
  return replaced(text.substr(o.begin, o.end - o.begin), fields);
}

// The computed value of the observation just read from the scratch records: observed minus the
// misclosure (cc or cm), an angle within [0, 400) grad.
long double computed_value() {
  if (!is_angle(iadr[iadr_code])) return ob - r / 100;
  long double v = std::fmod(ob - r / 10000, 400.0L);
  if (v < 0) v += 400;
  return v >= 400 ? 0 : v;
}

EquationRow equation_row(int line) {
  EquationRow row;
  row.type = iadr[iadr_code];
  row.from = iadr[iadr_from], row.to = iadr[iadr_to], row.third = iadr[iadr_third];
  for (int c = 1; c <= coordinate_terms(row.type); ++c) row.terms.push_back({icren[c], static_cast<double>(a[c])});
  if (row.type == horizontal_direction) {
    row.orientation = static_cast<double>(a[5]);
    row.set = iadr[iadr_ordinal];
  }
  row.sigma = static_cast<double>(s);
  row.value = computed_value();
  row.line = line;
  return row;
}

}  // namespace

std::string with_values(std::string_view obn, const std::vector<ObservationRecord>& records,
                        const std::vector<long double>& values) {
  return with_field(obn, records, 3, values);
}

std::string with_errors(std::string_view obn, const std::vector<ObservationRecord>& records,
                        const std::vector<long double>& errors) {
  return with_field(obn, records, 4, errors);
}

PlannedProject planned_project(const std::string& name, const std::string& cor, const std::string& obn,
                               const std::string& candidates, const std::string& candidate_file) {
  const std::string cor_name = name + ".cor", obn_name = name + ".obn";
  const ProjectRecords planned = check_project_files(cor, cor_name, obn, obn_name, {.values = false});
  PlannedProject out;
  out.coordinates = planned.coordinates;
  if (!candidate_file.empty())
    out.candidates = check_project_files(cor, cor_name, candidates, candidate_file,
                                         {.values = false, .every_station_observed = false})
                         .observations;

  // A candidate direction joins its station's set, or opens a set of its own under a number
  // that no set of the plan has.
  std::map<int, int> set_of_station;
  int last_set = 0;
  for (const ObservationRecord& o : planned.observations)
    if (o.code == horizontal_direction) set_of_station[o.from] = o.third, last_set = std::max(last_set, o.third);
  for (ObservationRecord& o : out.candidates)
    if (o.code == horizontal_direction) {
      auto [at, opened] = set_of_station.try_emplace(o.from, last_set + 1);
      if (opened && ++last_set > 32767) throw Refused(candidate_file + ": more direction sets than 32767");
      o.third = at->second;
    }

  // The first pass: every value a placeholder, the candidates behind the plan.
  std::vector<std::pair<Span, std::string>> values;
  for (const ObservationRecord& o : planned.observations) values.push_back({token_span(obn, o, 3), placeholder});
  std::string first_pass = replaced(obn, values) + "\n";
  for (const ObservationRecord& o : out.candidates) first_pass += candidate_line(candidates, o, placeholder) + "\n";
  private_run(name, cor, first_pass, "", [&] {
    read_project();
    observation_pass();
    ScratchFiles scratch(ScratchFiles::Mode::read);
    const size_t count = planned.observations.size();
    for (size_t k = 0; scratch.read(); ++k) {
      if (k < count)
        out.rows.push_back(equation_row(planned.observations[k].line));
      else
        out.candidate_rows.push_back(equation_row(out.candidates[k - count].line));
    }
  });

  std::vector<long double> computed;
  for (const EquationRow& row : out.rows) computed.push_back(row.value);
  out.observation_text = with_values(obn, planned.observations, computed);
  out.observations = check_project_files(cor, cor_name, out.observation_text, obn_name).observations;
  for (size_t k = 0; k < out.candidates.size(); ++k)
    out.candidate_lines.push_back(candidate_line(candidates, out.candidates[k], value_text(out.candidate_rows[k].value)));
  return out;
}

PreAnalysis pre_analysis(const std::string& name, const std::string& cor, const std::string& planned_obn,
                         const std::string& answers, const Pairs& pairs) {
  PreAnalysis out;
  try {
    out.adjustment = adjust_project(name, cor, planned_obn, answers, pairs, true, [&] {
      if (nc != 0) return;
      out.cofactor.resize(static_cast<size_t>(n2) * (n2 + 1) / 2);
      for (long p = 1; p <= n2; ++p)
        for (long q = 1; q <= p; ++q) out.cofactor[static_cast<size_t>(idx(p, q) - 1)] = static_cast<double>(n[idx(p, q)]);
    });
  } catch (const Failure& failure) {
    throw Refused("the plan cannot be adjusted with this datum: " + failure.message);
  } catch (const con::RunEnd& end) {
    // The datum's dialog asked again: it refused an answer.
    throw Refused("the plan cannot be adjusted with this datum (the adjustment asked: " + end.question + ")");
  }
  return out;
}

}  // namespace geofit::engine
