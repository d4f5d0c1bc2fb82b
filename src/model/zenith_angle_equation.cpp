// Zenith-angle equation (parzen).
//
// Linearised equation of a zenith angle (observation code 5).
//
// Purpose
//   Forms the misclosure and the coefficients of the zenith angle from the instrument above
//   station i to the target above station j, counted from the +z axis, in [0, pi]. The misclosure
//   is not folded.
// Globals read
//   i, j      station indices of the instrument and the target station
//   x, y, z   approximate coordinates, m
//   rhinstr   instrument height above station i, m
//   rhtarget  target height above station j, m
//   r         observed zenith angle, radians
// Globals written
//   r         misclosure, observed minus computed, radians
//   a         a[1..6] cc per cm for x(i), y(i), z(i), x(j), y(j), z(j)
// Failure
//   None; i and j must not share a plane position (the reader refuses such records).
#include "state/globals.h"
#include "model/model.h"

namespace geofit {

void parzen() {
  const real dx = x[j] - x[i];
  const real dy = y[j] - y[i];
  const real dz = (z[j] + rhtarget) - (z[i] + rhinstr);
  const real h = dsqrt(dx * dx + dy * dy);
  const real s2 = dz * dz + h * h;
  a[1] = (-dx * dz) / (s2 * h) * rho;
  a[2] = (-dy * dz) / (s2 * h) * rho;
  a[3] = (h / s2) * rho;
  a[4] = -a[1];
  a[5] = -a[2];
  a[6] = -a[3];
  r = r - arctan(h, dz);
}

}  // namespace geofit
