// An observation file of one record a line with one observed value changed: the error planted
// in one observation.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>

// `obn` with the observed value (field 4) of record `number` (1 the first) raised by `delta`
// (grad or m), written with ten decimals.
inline std::string with_raised_value(const std::string& obn, int number, long double delta) {
  std::istringstream in(obn);
  std::string out;
  int at = 0;
  for (std::string line; std::getline(in, line);) {
    if (++at == number) {
      std::istringstream fields(line);
      std::string from, to, third, value, rest;
      fields >> from >> to >> third >> value;
      std::getline(fields, rest);
      char raised[40];
      std::snprintf(raised, sizeof raised, "%.10Lf", std::stold(value) + delta);
      line = from + " " + to + " " + third + " " + raised + rest;
    }
    out += line + "\n";
  }
  return out;
}
