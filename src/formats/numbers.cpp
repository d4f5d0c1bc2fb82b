// Reading of numbers (whole_number, real_number).
//
// The one reading of a number that the program knows, for typed values and for the project files
// alike: the whole token in decimal notation. strtol and strtold alone would also take
// hexadecimal ("0x1p3000"), "nan", "inf" and "infinity", none of which a surveyor writes and the
// last three of which no arithmetic can carry.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "formats/formats.h"

namespace geofit {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips a run of digits from `at`; returns how many there were.
size_t digits(std::string_view t, size_t& at) {
  const size_t from = at;
  while (at < t.size() && digit(t[at])) ++at;
  return at - from;
}

// An optional sign, then at least one digit; for a real also a point with digits on at least
// one side of it, and an exponent with at least one digit.
bool decimal(std::string_view t, bool real) {
  size_t at = 0;
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
  size_t mantissa = digits(t, at);
  if (real && at < t.size() && t[at] == '.') {
    ++at;
    mantissa += digits(t, at);
  }
  if (mantissa == 0) return false;
  if (real && at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
    ++at;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
    if (digits(t, at) == 0) return false;
  }
  return at == t.size();
}

}  // namespace

std::optional<long> whole_number(std::string_view token) {
  if (!decimal(token, false)) return std::nullopt;
  const std::string text(token);
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0) return std::nullopt;
  return v;
}

std::optional<long double> real_number(std::string_view token) {
  if (!decimal(token, true)) return std::nullopt;
  const std::string text(token);
  errno = 0;
  const long double v = std::strtold(text.c_str(), nullptr);
  if (errno != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace geofit
