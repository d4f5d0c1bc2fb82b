// Horizontal-distance equation (pardis).
//
// Linearised equation of a horizontal distance (observation code 3).
//
// Purpose
//   Forms the misclosure and the coefficients of the distance between the plane positions of
//   stations i and j. Heights play no part.
// Globals read
//   i, j  station indices of the FROM and TO station
//   x, y  approximate plane coordinates, m
//   r     observed horizontal distance, m
// Globals written
//   r     misclosure, observed minus computed, m
//   a     a[1..4] cm per cm for x(i), y(i), x(j), y(j)
// Failure
//   None; i and j must not share a plane position (the reader refuses such records).
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void pardis() {
  const real dx = x[j] - x[i];
  const real dy = y[j] - y[i];
  const real d = dsqrt(dx * dx + dy * dy);
  r = r - d;
  a[1] = -dx / d;
  a[2] = -dy / d;
  a[3] = dx / d;
  a[4] = dy / d;
}

}  // namespace geofit
