// without_records: an observation file less some of its records, every other byte kept.
#include <algorithm>
#include <cctype>

#include "results/results.h"

namespace geofit::results {

std::string without_records(const std::string& text, const std::vector<ObservationRecord>& records,
                            const std::set<int>& dropped) {
  std::string out;
  size_t copied = 0;
  for (size_t t = 0; t < records.size(); ++t) {
    if (!dropped.count(static_cast<int>(t) + 1)) continue;
    const ObservationRecord& r = records[t];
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

}  // namespace geofit::results
