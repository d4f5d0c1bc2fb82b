// A dense network for the pictures of geofit3-view: 150 generated stations some 55 px apart in
// the plan, every 15th horizontal distance observed 5 cm too long, so that data snooping finds
// some sixty suspect observations among them.
#pragma once
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "temp_dir.h"

inline constexpr int dense_stations = 150;

// Writes NET.cor and NET.obn in `dir`; false when the generator fails.
inline bool make_dense_network(const TempDir& dir) {
  if (run_command(dir.path(), {built("bench/gen_net"), std::to_string(dense_stations), "3", "NET"}).status != 0) return false;
  std::istringstream in(dir.read("NET.obn"));
  std::string obn;
  int distances = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (f.size() == 8 && f[5] == "3" && ++distances % 15 == 0) {  // from, to, 0, value, m.s.e., type 3, heights
      char value[32];
      std::snprintf(value, sizeof value, "%.4f", std::stod(f[3]) + 0.05);
      f[3] = value;
    }
    for (size_t k = 0; k < f.size(); ++k) obn += (k ? " " : "") + f[k];
    obn += "\n";
  }
  dir.write("NET.obn", obn);
  return true;
}
