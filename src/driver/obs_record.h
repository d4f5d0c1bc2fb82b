// Reading of one record of the project files with their fixed formats.
#pragma once
#include <cstdio>

#include "driver/real.h"

namespace geofit {

// One observation record, "%d %d %d %Lf %Lf %d %Lf %Lf\n": from, to, third integer, observed
// value (grad or m), m.s.e. (cc or cm), observation code, instrument and target height (m).
struct ObsRecord {
  int from, to, third;
  real value, mse;
  int code;
  real hinstr, htarget;
};

// Reads the next observation record; false at the end of the file.
inline bool read_obs_record(std::FILE* file, ObsRecord& o) {
  return std::fscanf(file, "%d %d %d %Lf %Lf %d %Lf %Lf\n", &o.from, &o.to, &o.third, &o.value,
                     &o.mse, &o.code, &o.hinstr, &o.htarget) == 8;
}

// Reads the next station record, "%d %Lf %Lf %Lf"; false at the end of the file.
inline bool read_station_record(std::FILE* file, int& code, real& xx, real& yy, real& zz) {
  return std::fscanf(file, "%d %Lf %Lf %Lf", &code, &xx, &yy, &zz) == 4;
}

}  // namespace geofit
