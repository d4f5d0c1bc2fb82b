// The whole text of a file the tests ship or a run wrote; a missing file fails the test with its
// path instead of passing an empty text on.
#pragma once
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

inline std::string read_fixture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many times `needle` occurs in `text`, overlapping occurrences counted.
inline size_t occurrences(const std::string& text, const std::string& needle) {
  size_t found = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
  return found;
}
