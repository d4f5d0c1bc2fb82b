// match_line: one line of the report against the printf format its writer used. A field is
// right-aligned in its width: a narrower value has blanks before it and ends where its column
// ends; a value as wide as the column or wider has no blank before it and pushes the rest of the
// line on, as printf does. So two fields printed without a blank between them are still told
// apart: a fixed-point field takes exactly its decimals, a field with blanks before it ends at
// its column, and a whole number that fills its column takes the column's width unless the rest
// of the line reads only with a wider one. Numbers are as printf writes them: an optional minus,
// no leading zero, no plus sign.
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "results/results.h"

namespace geofit::results {
namespace {

struct Conversion {
  int width = 0;
  int decimals = -1;  // -1: none (an integer or a word)
  char kind = 0;      // 'd', 'f', 'D' (fixed point or dash), 's'
};

// Parses the conversion at format[p] (just after '%'); returns the position behind it.
size_t parse_conversion(std::string_view format, size_t p, Conversion& c) {
  while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p])))
    c.width = c.width * 10 + (format[p++] - '0');
  if (p < format.size() && format[p] == '.') {
    c.decimals = 0;
    ++p;
    while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p])))
      c.decimals = c.decimals * 10 + (format[p++] - '0');
  }
  if (p < format.size() && format[p] == 'L') ++p;
  c.kind = p < format.size() ? format[p++] : 0;
  return p;
}

bool digit(std::string_view s, size_t i) {
  return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// The digits of a whole number that "%d" of the writer's integers can print: at most ten.
constexpr size_t max_whole_digits = 10;

// The ends of the texts that a field of kind c can have when its text starts at line[text],
// shortest first: one for a fixed-point number, a dash or a word, one per length for a whole
// number whose first digit is not 0.
std::vector<size_t> field_ends(std::string_view line, size_t text, const Conversion& c) {
  std::vector<size_t> ends;
  size_t i = text;
  if (c.kind == 's') {
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > text) ends.push_back(i);
    return ends;
  }
  if (i < line.size() && line[i] == '-') {
    ++i;
    if (c.kind == 'D' && !digit(line, i)) return {i};  // a dash in place of the figure
  }
  const size_t digits = i;
  if (!digit(line, i)) return ends;
  if (line[i] == '0') {
    ++i;
  } else {
    while (digit(line, i) && (c.kind != 'd' || i - digits < max_whole_digits)) {
      ++i;
      if (c.kind == 'd') ends.push_back(i);
    }
  }
  if (c.kind == 'd') {
    if (ends.empty()) ends.push_back(i);  // the single 0
    return ends;
  }
  if (i >= line.size() || line[i] != '.') return ends;
  ++i;
  for (int d = 0; d < c.decimals; ++d, ++i)
    if (!digit(line, i)) return ends;
  ends.push_back(i);
  return ends;
}

// One reading of a line: the fields behind format[p] from line[i] on, the values read so far,
// and the places already found not to read, so that no place is tried twice.
class Reading {
 public:
  Reading(std::string_view line, std::string_view format, std::vector<double>& values, std::string* word)
      : line_(line), format_(format), values_(values), word_(word) {}

  bool from(size_t p, size_t i) {
    for (; p < format_.size() && format_[p] != '%'; ++p, ++i)
      if (i >= line_.size() || line_[i] != format_[p]) return false;
    if (p == format_.size()) return i == line_.size();
    if (failed_.count({p, i})) return false;
    Conversion c;
    const size_t next = parse_conversion(format_, p + 1, c);
    if (c.kind == 'd' || c.kind == 'f' || c.kind == 'D' || c.kind == 's') {
      size_t text = i;
      while (text < line_.size() && line_[text] == ' ') ++text;
      const size_t padding = text - i, width = static_cast<size_t>(c.width);
      for (size_t end : field_ends(line_, text, c)) {
        // Blanks before a field fill its column up to its width; a field without them fills it.
        if (padding > 0 ? end != i + width : end - text < width) continue;
        if (c.kind == 's') {
          if (word_) *word_ = std::string(line_.substr(text, end - text));
        } else {
          const bool dash = end == text + 1 && line_[text] == '-';
          values_.push_back(dash ? none : std::strtod(std::string(line_.substr(text, end - text)).c_str(), nullptr));
        }
        if (from(next, end)) return true;
        if (c.kind != 's') values_.pop_back();
      }
    }
    failed_.insert({p, i});
    return false;
  }

 private:
  std::string_view line_, format_;
  std::vector<double>& values_;
  std::string* word_;
  std::set<std::pair<size_t, size_t>> failed_;
};

}  // namespace

bool match_line(std::string_view line, std::string_view format, std::vector<double>& values,
                std::string* word) {
  values.clear();
  return Reading(line, format, values, word).from(0, 0);
}

const char* type_name(int type) {
  static const char* const names[observation_types + 1] = {
      "", "horizontal direction", "horizontal angle", "horizontal distance",
      "spatial distance", "zenith angle", "height difference"};
  return type >= 1 && type <= observation_types ? names[type] : "";
}

const char* value_unit(int type) { return is_length(type) ? "m" : "grad"; }
const char* error_unit(int type) { return is_length(type) ? "cm" : "cc"; }

}  // namespace geofit::results
