// Direction angle (arctan).
//
// Full-circle direction angle of a plane vector.
//
// Purpose
//   Returns the angle of the vector (xx, yy) counted from the yy component clockwise towards the
//   xx component. With coordinate differences it is an azimuth (from +y towards +x); with
//   (horizontal distance, height difference) it is a zenith angle.
// Arguments
//   xx  (in)  component towards which the angle grows (any length unit)
//   yy  (in)  reference component, same unit as xx
// Result
//   The angle in radians, in [0, 2 pi).
// Failure
//   None. The zero vector (0, 0) has no direction; 0 is returned for it. The project reader
//   refuses coincident stations, so the observation model never asks for it.
#include "model/model.h"

namespace geofit {

real arctan(real xx, real yy) {
  if (yy != 0) {
    // The quotient is 80-bit; its absolute value and arc tangent are taken in double precision.
    const real t = datan(dfabs(xx / yy));
    if (xx >= 0 && yy > 0) return t;
    if (xx >= 0 && yy < 0) return pi - t;
    if (xx < 0 && yy < 0) return pi + t;
    return two_pi - t;
  }
  if (xx > 0) return half_pi;
  if (xx < 0) return three_half_pi;
  return 0;
}

}  // namespace geofit
