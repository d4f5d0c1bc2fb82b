// readable_name: a project name may be any bytes that are not '/', '\' or control characters, in
// whatever encoding the user's terminal had; the page and the JSON file are UTF-8 and must stay
// valid, so a byte that is not part of well-formed UTF-8 is written as \xHH, which still names
// it exactly. The backslash is written so too, so that every backslash in the text starts one.
#include <cstdio>

#include "results/results.h"

namespace geofit::results {
namespace {

// The length of the well-formed UTF-8 sequence that starts at s[i], 0 when none does (the ranges
// of the Unicode standard: no overlong form, no surrogate, nothing above U+10FFFF).
size_t utf8_sequence(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const auto within = [&](size_t k, unsigned lo, unsigned hi) { return byte(k) >= lo && byte(k) <= hi; };
  const unsigned b = byte(i);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return within(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    return within(i + 1, lo, hi) && within(i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    return within(i + 1, lo, hi) && within(i + 2, 0x80, 0xBF) && within(i + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string readable_name(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = utf8_sequence(bytes, i);
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (length == 0 || b < 0x20 || b == 0x7F || b == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace geofit::results
