// fixed: the fixed-point text of a figure that the companions print. A value that rounds to zero
// at the printed decimals is written without a minus sign: "-0.00" would tell of a sign that
// the figure does not have.
#include <cstdio>

#include "results/results.h"

namespace geofit::results {

std::string fixed(long double v, int decimals) {
  if (std::isnan(v)) return "";
  std::string out(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*Lf", decimals, v)), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*Lf", decimals, v);
  if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace geofit::results
