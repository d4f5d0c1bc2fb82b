// Checks of the virtual screen and of the frames of the in-process console, shared by the tests
// of the dialogs.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"

// The characters of a UTF-8 text, one per screen cell.
inline std::u32string cells_of(const std::string& utf8) {
  std::u32string out;
  for (size_t p = 0; p < utf8.size();) {
    const unsigned char b = utf8[p];
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int t = 1; t < len; ++t) c = (c << 6) | (utf8[p + t] & 0x3F);
    out += c;
    p += len;
  }
  return out;
}

// Every cell of a span holds the text (or blanks) in the given colours.
inline void expect_span(int col, int row, const std::u32string& text, int fg, int bg) {
  for (size_t t = 0; t < text.size(); ++t) {
    const int c = col + static_cast<int>(t);
    const con::Cell& cell = con::cell(c, row);
    EXPECT_EQ(cell.ch, text[t]) << "at (" << c << "," << row << ")";
    EXPECT_EQ(cell.fg, fg) << "at (" << c << "," << row << ")";
    EXPECT_EQ(cell.bg, bg) << "at (" << c << "," << row << ")";
  }
}
inline void expect_span(int col, int row, const std::string& utf8, int fg, int bg) {
  expect_span(col, row, cells_of(utf8), fg, bg);
}

// Every cell of a span holds the text on the given background, whatever its text colour.
inline void expect_text_on(int col, int row, const std::string& utf8, int bg) {
  const std::u32string text = cells_of(utf8);
  for (size_t t = 0; t < text.size(); ++t) {
    const int c = col + static_cast<int>(t);
    EXPECT_EQ(con::cell(c, row).ch, text[t]) << "at (" << c << "," << row << ")";
    EXPECT_EQ(con::cell(c, row).bg, bg) << "at (" << c << "," << row << ")";
  }
}

// The frames printed by the in-process console so far, one string per frame.
inline std::vector<std::string> frames() {
  std::vector<std::string> out;
  const std::string& all = con::script_frames();
  const std::string separator = std::string(80, '=') + "\n";
  size_t start = 0, end;
  while ((end = all.find(separator, start)) != std::string::npos) {
    out.push_back(all.substr(start, end - start));
    start = end + separator.size();
  }
  return out;
}

// Row `row` (1-based) of a frame.
inline std::string frame_row(const std::string& frame, int row) {
  std::istringstream in(frame);
  std::string line;
  for (int at_row = 1; at_row <= row && std::getline(in, line); ++at_row) {
  }
  return line;
}
