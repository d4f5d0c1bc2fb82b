// A coordinate file with every station but 1 and 2 (the datum of the tests of --auto) moved by up
// to 3 m in each axis, as rough approximate coordinates are; one draw per axis of every station,
// from `seed`, so that a file and a seed always give the same stations.
#pragma once
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

inline std::string moved_stations(const std::string& cor, unsigned seed) {
  std::istringstream in(cor);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> off(-3, 3);
  std::string moved;
  int code;
  double x, y, z;
  char line[120];
  while (in >> code >> x >> y >> z) {
    const double d = code > 2 ? 1 : 0;
    // The draws are made in this order for every station, fixed ones too.
    const double dx = off(gen), dy = off(gen), dz = off(gen);
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", code, x + d * dx, y + d * dy, z + d * dz);
    moved += line;
  }
  return moved;
}
