// A project name as the page and the JSON file show it: the bytes that are not well-formed UTF-8
// (by the ranges of the Unicode standard), control characters and the backslash as \xHH, valid
// UTF-8 as it is; the result is always valid UTF-8, which the JSON library checks here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "results/results.h"

namespace {

TEST(ReadableName, BytesOutsideUtf8AreNamedAndUtf8Stays) {
  struct Case {
    const char* what;
    std::string bytes, shown;
  };
  const Case cases[] = {
      {"ASCII", "NET", "NET"},
      {"a Latin-1 letter", "M\xFCN", "M\\xFCN"},
      {"a two-byte sequence cut at the end", "M\xC3", "M\\xC3"},
      {"a three-byte sequence cut before a letter", "\xE2\x82N", "\\xE2\\x82N"},
      {"a byte that never starts UTF-8", "\xFFNET", "\\xFFNET"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a lone continuation byte", "A\x80" "B", "A\\x80B"},
      {"a UTF-8 letter", "M\xC3\xBCN", "M\xC3\xBCN"},
      {"the largest three-byte letter and a four-byte one", "\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"a backslash", "a\\b", "a\\x5Cb"},
      {"control characters", "a\tb\x7F", "a\\x09b\\x7F"},
  };
  for (const Case& c : cases) {
    const std::string shown = geofit::results::readable_name(c.bytes);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_NO_THROW((void)nlohmann::json(shown).dump()) << c.what;
  }
}

}  // namespace
