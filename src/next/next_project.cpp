// next_coordinates, next_observations and largest_correction: the files of the next project,
// made from the text of the old ones so that their layout stays as the user wrote it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "next/next.h"

namespace geofit::next {
namespace {

// Decimals of a number as written ("12.3400" has 4).
int decimals_of(std::string_view token) {
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t d = 0;
  while (dot + 1 + d < token.size() && std::isdigit(static_cast<unsigned char>(token[dot + 1 + d]))) ++d;
  return static_cast<int>(d);
}

}  // namespace

std::string next_coordinates(const results::Run& run, const results::Solution& solution, int decimals) {
  const std::string& text = run.coordinate_text;
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < run.coordinates.size(); ++i) {
    const results::CoordinateRecord& r = run.coordinates[i];
    const results::StationResult& st = solution.stations[i];
    for (int c = 0; c < 3; ++c) {
      if (!results::given(st.correction[c])) continue;
      const std::string_view old(text.data() + r.begin[c], r.end[c] - r.begin[c]);
      const std::string value = results::fixed(r.xyz[c] + st.correction[c] / 100.0L, std::max(decimals, decimals_of(old)));
      // The separator before the number: a longer number takes the blanks of a right-aligned
      // column, down to one.
      size_t start = r.begin[c];
      const size_t longer = value.size() > old.size() ? value.size() - old.size() : 0;
      size_t blanks = 0;
      while (blanks < longer && start - blanks - 1 > copied && text[start - blanks - 1] == ' ' &&
             text[start - blanks - 2] == ' ')
        ++blanks;
      out.append(text, copied, start - blanks - copied);
      out += value;
      copied = r.end[c];
    }
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string next_observations(const results::Run& run, const std::vector<int>& drop) {
  const std::string& text = run.observation_text;
  const std::set<int> dropped(drop.begin(), drop.end());
  std::string out;
  size_t copied = 0;
  for (size_t t = 0; t < run.observations.size(); ++t) {
    if (!dropped.count(static_cast<int>(t) + 1)) continue;
    const results::ObservationRecord& r = run.observations[t];
    // The record's lines when nothing else stands on them, else the record's own text.
    const size_t line_start = r.begin == 0 ? 0 : text.rfind('\n', r.begin - 1) + 1;
    size_t line_end = text.find('\n', r.end);
    line_end = line_end == std::string::npos ? text.size() : line_end + 1;
    const auto blank = [&](size_t from, size_t to) {
      return std::all_of(text.begin() + from, text.begin() + to, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    };
    size_t from = r.begin, to = r.end;
    if (line_start >= copied && blank(line_start, r.begin) && blank(r.end, line_end)) from = line_start, to = line_end;
    out.append(text, copied, from - copied);
    copied = to;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

LargestCorrection largest_correction(const results::Solution& solution) {
  LargestCorrection largest;
  for (const results::StationResult& st : solution.stations)
    for (int c = 0; c < 3; ++c)
      if (results::given(st.correction[c]) && (largest.code == 0 || std::fabs(st.correction[c]) > std::fabs(largest.cm)))
        largest = {st.correction[c], st.code, c};
  return largest;
}

}  // namespace geofit::next
