// match_line: one line of the report against the printf format its writer used. The fields of
// the writer are right-aligned in their width; a wider value pushes the rest of the line on, as
// printf does. A fixed-point field takes exactly its decimals, so that two fields printed
// without a blank between them are still told apart.
#include <cctype>
#include <cstdlib>
#include <string>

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

// Reads the field of c at line[i]; false when it is not one.
bool read_field(std::string_view line, size_t& i, const Conversion& c, std::vector<double>& values,
                std::string* word) {
  const size_t start = i;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t text = i;
  double value = none;
  if (c.kind == 's') {
    while (i < line.size() && line[i] != ' ') ++i;
    if (i == text) return false;
    if (word) *word = std::string(line.substr(text, i - text));
  } else if (c.kind == 'D' && i < line.size() && line[i] == '-' && !digit(line, i + 1)) {
    ++i;  // a dash in place of the figure
  } else {
    if (i < line.size() && line[i] == '-') ++i;
    const size_t digits = i;
    while (digit(line, i)) ++i;
    if (i == digits) return false;
    if (c.kind == 'f' || c.kind == 'D') {
      if (i >= line.size() || line[i] != '.') return false;
      ++i;
      for (int d = 0; d < c.decimals; ++d, ++i)
        if (!digit(line, i)) return false;
    }
    value = std::strtod(std::string(line.substr(text, i - text)).c_str(), nullptr);
  }
  // Right-aligned: padding only up to the width, none when the text fills it.
  const size_t length = i - text, padding = text - start;
  if (padding != (length < static_cast<size_t>(c.width) ? c.width - length : 0)) return false;
  if (c.kind != 's') values.push_back(value);
  return true;
}

}  // namespace

bool match_line(std::string_view line, std::string_view format, std::vector<double>& values,
                std::string* word) {
  values.clear();
  size_t i = 0;
  for (size_t p = 0; p < format.size();) {
    if (format[p] != '%') {
      if (i >= line.size() || line[i] != format[p]) return false;
      ++i;
      ++p;
      continue;
    }
    Conversion c;
    p = parse_conversion(format, p + 1, c);
    if (c.kind != 'd' && c.kind != 'f' && c.kind != 'D' && c.kind != 's') return false;
    if (!read_field(line, i, c, values, word)) return false;
  }
  return i == line.size();
}

const char* type_name(int type) {
  static const char* const names[observation_types + 1] = {
      "", "horizontal direction", "horizontal angle", "horizontal distance",
      "spatial distance", "zenith angle", "height difference"};
  return type >= 1 && type <= observation_types ? names[type] : "";
}

const char* value_unit(int type) { return type == 3 || type == 4 || type == 6 ? "m" : "grad"; }
const char* error_unit(int type) { return type == 3 || type == 4 || type == 6 ? "cm" : "cc"; }

}  // namespace geofit::results
