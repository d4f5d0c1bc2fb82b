// The values of the companions' options, read one way for all of them.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "view/view.h"

namespace geofit::view {

// Reads option texts into doubles, with range and unit checks built on one strict number parser. A
// caller that passes rest takes over the check of what follows the number; without it the text
// must end there.
bool number_option(const char* text, double& value, const char** rest) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  if (rest) *rest = end;
  return end != text && errno == 0 && std::isfinite(value) && (rest || *end == '\0');
}

bool probability_option(const char* text, double& value) { return number_option(text, value) && value > 0 && value < 1; }

bool tolerance_option(const char* text, double& mm, double& ppm) {
  mm = 0, ppm = 0;
  const char* rest = text;
  double v = 0;
  if (!number_option(rest, v, &rest) || v < 0) return false;
  // 20mm+50ppm gives mm = 20 and ppm = 50, 20mm alone leaves ppm at 0, and 50ppm skips this block.
  if (std::strncmp(rest, "mm", 2) == 0) {
    mm = v;
    rest += 2;
    if (*rest == '\0') return true;
    if (*rest++ != '+' || !number_option(rest, v, &rest) || v < 0) return false;
  }
  ppm = v;
  return std::strcmp(rest, "ppm") == 0;
}

}  // namespace geofit::view
