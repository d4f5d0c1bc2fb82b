// The lines of the report with figures that may not exist (print_figures).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/formats.h"

namespace geofit {

void print_figures(std::FILE* file, const char* layout, long double v0, long double v1, long double v2) {
  const long double v[3] = {v0, v1, v2};
  if (std::isfinite(v0) && std::isfinite(v1) && std::isfinite(v2)) {
    print_line(file, layout, v0, v1, v2);
    return;
  }
  int t = 0;
  for (const char* p = layout; *p != '\0';) {
    if (*p != '%') {
      std::fputc(*p++, file);
      continue;
    }
    // Every conversion of the layout must end in 'f', and there may be at most three, one for each
    // value.
    const char* end = std::strchr(p, 'f') + 1;
    if (std::isfinite(v[t])) {
      std::fprintf(file, std::string(p, end).c_str(), v[t]);
    } else {
      // atoi stops at the point: "%8.2Lf" gives width 8, so the dash stands right-aligned in 8
      // columns and the following figures keep their places.
      std::fprintf(file, "%*s", std::atoi(p + 1), "-");
    }
    ++t;
    p = end;
  }
  std::fputc('\n', file);
}

}  // namespace geofit
