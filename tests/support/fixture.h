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
