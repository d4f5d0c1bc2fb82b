// Height-difference equation (parhdif).
//
// Linearised equation of a height difference (observation code 6).
//
// Purpose
//   Forms the misclosure and the coefficients of the height difference from station point i to
//   station point j; instrument and target heights play no part.
// Globals read
//   i, j  station indices of the FROM and TO station
//   z     approximate heights, m
//   r     observed height difference, m
// Globals written
//   r     misclosure, observed minus computed, m
//   a     a[1] = -1 for z(i), a[2] = +1 for z(j)
// Failure
//   None.
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void parhdif() {
  const real dz = z[j] - z[i];
  r = r - dz;
  a[1] = -1;
  a[2] = +1;
}

}  // namespace geofit
