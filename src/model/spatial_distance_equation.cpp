// Spatial-distance equation (disob).
//
// Linearised equation of a spatial distance (observation code 4).
//
// Purpose
//   Forms the misclosure and the coefficients of the 3-D distance between the station points i
//   and j themselves; instrument and target heights play no part.
// Globals read
//   i, j     station indices of the FROM and TO station
//   x, y, z  approximate coordinates, m
//   r        observed spatial distance, m
// Globals written
//   r        misclosure, observed minus computed, m
//   a        a[1..6] cm per cm for x(i), y(i), z(i), x(j), y(j), z(j)
// Failure
//   None; i and j must not coincide (the reader refuses such records).
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void disob() {
  const real dx = x[j] - x[i];
  const real dy = y[j] - y[i];
  const real dz = z[j] - z[i];
  const real dd = dsqrt(dx * dx + dy * dy + dz * dz);
  r = r - dd;
  a[1] = -dx / dd;
  a[2] = -dy / dd;
  a[3] = -dz / dd;
  a[4] = dx / dd;
  a[5] = dy / dd;
  a[6] = dz / dd;
}

}  // namespace geofit
