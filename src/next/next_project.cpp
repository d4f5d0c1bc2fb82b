// next_coordinates, next_observations, largest_correction and coordinate_decimals: the files of
// the next project, made from the text of the old ones so that their layout stays as the user
// wrote it.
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

// The decimals of the coordinates of NEW.cor, in m (the correction printed has two fewer, in cm):
// at least four, the 0.1 mm of the report's corrections, and enough that their rounding stays
// within a tenth of the tolerance; else, in a free network, whose inner constraints move with
// every rounding of the approximate coordinates, the next corrections need not ever fall below
// it. At most nine, a nanometre.
int coordinate_decimals(double tolerance_mm) {
  int d = 4;
  while (d < 9 && std::pow(10.0, 3 - d) > tolerance_mm / 10 * (1 + 1e-9)) ++d;
  return d;
}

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
  return results::without_records(run.observation_text, run.observations, std::set<int>(drop.begin(), drop.end()));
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
