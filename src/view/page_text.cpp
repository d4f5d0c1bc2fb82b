// The printing of the page's texts: printf onto a string, HTML entities, levels, p-values,
// verdicts, observations and redundancy numbers as the page words them.
#include <cstdarg>
#include <cstdio>

#include "view/page.h"

namespace geofit::view::page {

// A text longer than the buffer is formatted again into the string's own room.
void put(std::string& out, const char* format, ...) {
  char buffer[1024];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<size_t>(n));
  } else if (n > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string level(double alpha) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", alpha);
  return text;
}

// The bound below four decimals is joined by a no-break space, so that it stays on one line in a
// narrow cell.
std::string p_text(double p) {
  if (!results::given(p)) return "";
  if (p < 0.0001) return "<\u00a00.0001";
  return fixed(p, 4);
}

const char* verdict(bool accepted) { return accepted ? "<b class=\"ok\">accepted</b>" : "<b class=\"no\">rejected</b>"; }

std::string observation_name(const results::ObservationResult& o) {
  std::string name = std::string(results::type_name(o.type)) + " " + std::to_string(o.from) + " \u2192 " + std::to_string(o.to);
  if (o.type == horizontal_angle) name += " and " + std::to_string(o.third);
  return name;
}

std::string redundancy_text(double r) { return fixed(r, r < uncontrolled_below ? 3 : 2); }

}  // namespace geofit::view::page
