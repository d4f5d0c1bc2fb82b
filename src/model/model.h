// The observation model: angle helpers and the linearised equation of each observation type.
// The equation functions read the current observation from the globals (i, j, k, x, y, z, r, tho,
// rhinstr, rhtarget) and set a[1..ni] and r = observed minus computed (radians or metres).
#pragma once
#include "state/real.h"

namespace geofit {

real arctan(real xx, real yy);  // direction angle (rad) in [0, 2 pi), from yy towards xx
real invest(real angle);        // removes one full turn from a misclosure (rad) beyond 399 grads
real cretho(real x1, real y1, real x2, real y2, real r1);  // approximate orientation (rad)

void pardir();   // code 1, horizontal direction
void parang();   // code 2, horizontal angle
void pardis();   // code 3, horizontal distance
void disob();    // code 4, spatial distance
void parzen();   // code 5, zenith angle
void parhdif();  // code 6, height difference

}  // namespace geofit
