// Horizontal-direction equation (pardir).
//
// Linearised equation of a horizontal direction (observation code 1).
//
// Purpose
//   Forms the misclosure and the coefficients of the direction from station i to station j in a
//   set with approximate orientation tho. The computed direction is Az(i, j) - tho; only the
//   misclosure is folded (invest), the computed value is not brought into [0, 2 pi).
// Globals read
//   i, j   station indices of the instrument and the target
//   x, y   approximate plane coordinates, m
//   r      observed direction, radians
//   tho    approximate orientation of the set, radians
// Globals written
//   r      misclosure, observed minus computed, radians
//   a      a[1..4] cc per cm for x(i), y(i), x(j), y(j); a[5] = -1 for the orientation (cc per
//          cc); a[6] is left as the caller set it
// Failure
//   None; i and j must not share a plane position (the reader refuses such records).
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void pardir() {
  const real dx = x[j] - x[i];
  const real dy = y[j] - y[i];
  r = invest((r - arctan(dx, dy)) + tho);
  const real s2 = dx * dx + dy * dy;
  a[1] = (-dy / s2) * rho;
  a[2] = (dx / s2) * rho;
  a[3] = (dy / s2) * rho;
  a[4] = (-dx / s2) * rho;
  a[5] = -1;
}

}  // namespace geofit
