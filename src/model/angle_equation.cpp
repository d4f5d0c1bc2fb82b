// Horizontal-angle equation (parang).
//
// Linearised equation of a horizontal angle (observation code 2).
//
// Purpose
//   Forms the misclosure and the coefficients of the angle at station i measured clockwise from
//   the first target j to the second target k. The computed angle is Az(i, k) - Az(i, j); only
//   the misclosure is folded (invest).
// Globals read
//   i, j, k  station indices of the instrument, the first and the second target
//   x, y     approximate plane coordinates, m
//   r        observed angle, radians
// Globals written
//   r        misclosure, observed minus computed, radians
//   a        a[1..6] cc per cm for x(i), y(i), x(j), y(j), x(k), y(k)
// Failure
//   None; neither target may share the plane position of i (the reader refuses such records).
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void parang() {
  const real dx1 = x[k] - x[i];
  const real dy1 = y[k] - y[i];
  const real dx2 = x[j] - x[i];
  const real dy2 = y[j] - y[i];
  r = invest((r - arctan(dx1, dy1)) + arctan(dx2, dy2));
  const real s1 = dx1 * dx1 + dy1 * dy1;
  const real s2 = dx2 * dx2 + dy2 * dy2;
  a[1] = (dy2 / s2 - dy1 / s1) * rho;
  a[2] = (dx1 / s1 - dx2 / s2) * rho;
  a[3] = (-dy2 / s2) * rho;
  a[4] = (dx2 / s2) * rho;
  a[5] = (dy1 / s1) * rho;
  a[6] = (-dx1 / s1) * rho;
}

}  // namespace geofit
