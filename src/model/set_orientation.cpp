// Orientation of a direction set (cretho).
//
// Approximate orientation of a direction set.
//
// Purpose
//   The orientation (azimuth of the zero graduation of the horizontal circle) follows from the
//   first observed direction of the set: the azimuth of that line minus the reading. It is not
//   brought into any range and lies between -2 pi and 2 pi.
// Arguments
//   x1, y1  (in)  plane coordinates of the instrument station, m
//   x2, y2  (in)  plane coordinates of the target station, m
//   r1      (in)  observed direction to the target, radians
// Result
//   The approximate orientation in radians.
// Failure
//   None; the two stations must not share a plane position (see arctan).
#include "model/model.h"

namespace geofit {

real cretho(real x1, real y1, real x2, real y2, real r1) {
  const real dx = x2 - x1;
  const real dy = y2 - y1;
  return arctan(dx, dy) - r1;
}

}  // namespace geofit
