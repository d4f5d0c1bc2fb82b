// Constraint equation (form_constraint).
//
// The linearised equation of an added geometric constraint.
//
// Purpose
//   Forms h . Delta = b for the coordinate corrections Delta (cm), linearised at the approximate
//   coordinates x, y, z (m), for the stations of indices ix[1 ..] in entry order:
//   1  four points on one plane: D = det of the rows (x, y, z, 1) of the points 1 to 4;
//      h = -grad D on the 12 coordinates, b = 100 D (m^2 cm); nh = 12.
//   2  horizontal distance S: s0 = sqrt(dx^2 + dy^2), h = (-dx, -dy, dx, dy) / s0 on x, y of
//      points 1 and 2, b = 100 (S - s0) (cm); nh = 4.
//   3  spatial distance S: as 2 with dz, nh = 6.
//   4  two points on one horizontal plane: h = (-1, 1) on z of points 1 and 2,
//      b = -100 (z2 - z1) (cm); nh = 2.
//   The cofactors of the 4 x 4 determinant are evaluated after subtracting point 1 from the
//   others, which leaves D unchanged: with d2, d3, d4 the differences to point 1,
//   D = -d2 . (d3 x d4), -grad D = (-(g2 + g3 + g4), g2, g3, g4) with g2 = d3 x d4,
//   g3 = d4 x d2, g4 = d2 x d3. This is the same polynomial as the expansion of the raw
//   determinant, without its cancellation of products of large coordinates.
// Inputs
//   type         constraint type 1 to 4
//   ix           station indices of the points, ix[1 .. 4] (type 1) or ix[1 .. 2]
//   fix_distance the distance S (m), types 2 and 3, as typed
// Outputs
//   c  nh, h[1 .. nh], icor[1 .. nh], b; size, the natural size of h (1 for the unit
//      coefficients of types 2 to 4, the square of the largest coordinate difference for type 1);
//      degree, 3 for type 1 and 1 for type 4 (homogeneous conditions), 0 for the distances.
// Failure
//   Returns false, c unusable, when the two points of a distance share their horizontal (type 2)
//   or spatial (type 3) position: s0 = 0.
#include <algorithm>

#include "formats/formats.h"
#include "state/globals.h"
#include "quality/constraint.h"

namespace geofit {
namespace {

struct Vec {
  real x, y, z;
};

Vec difference(int16 to, int16 from) { return {x[to] - x[from], y[to] - y[from], z[to] - z[from]}; }

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

real largest(const Vec& a) { return std::max({dfabs(a.x), dfabs(a.y), dfabs(a.z)}); }

// Appends coefficient v on unknown q.
void put(Constraint& c, real v, long q) {
  ++c.nh;
  c.h[c.nh] = v;
  c.icor[c.nh] = static_cast<int16>(q);
}

void put_point(Constraint& c, const Vec& g, int16 st) {
  put(c, g.x, 3L * st - 2);
  put(c, g.y, 3L * st - 1);
  put(c, g.z, 3L * st);
}

void plane(const std::array<int16, 5>& ix, Constraint& c) {
  const Vec d2 = difference(ix[2], ix[1]), d3 = difference(ix[3], ix[1]), d4 = difference(ix[4], ix[1]);
  const Vec g2 = cross(d3, d4), g3 = cross(d4, d2), g4 = cross(d2, d3);
  const Vec g1 = {-(g2.x + g3.x + g4.x), -(g2.y + g3.y + g4.y), -(g2.z + g3.z + g4.z)};
  put_point(c, g1, ix[1]);
  put_point(c, g2, ix[2]);
  put_point(c, g3, ix[3]);
  put_point(c, g4, ix[4]);
  const real det = -(d4.x * g4.x + d4.y * g4.y + d4.z * g4.z);  // d2 . (d3 x d4) = d4 . (d2 x d3)
  c.b = 100 * det;
  const real span = std::max({largest(d2), largest(d3), largest(d4)});
  c.size = span * span;
  c.degree = 3;
}

// Types 2 and 3: the distance of the points, in the plane or in space.
bool distance(const std::array<int16, 5>& ix, real fix_distance, bool spatial, Constraint& c) {
  const Vec d = difference(ix[2], ix[1]);
  const real dz = spatial ? d.z : 0;
  const real s0 = dsqrt(d.x * d.x + d.y * d.y + dz * dz);
  if (s0 == 0) return false;
  const int16 i1 = ix[1], j1 = ix[2];
  put(c, -d.x / s0, 3L * i1 - 2);
  put(c, -d.y / s0, 3L * i1 - 1);
  if (spatial) put(c, -dz / s0, 3L * i1);
  put(c, d.x / s0, 3L * j1 - 2);
  put(c, d.y / s0, 3L * j1 - 1);
  if (spatial) put(c, dz / s0, 3L * j1);
  c.b = 100 * (fix_distance - s0);
  return true;
}

void level(const std::array<int16, 5>& ix, Constraint& c) {
  put(c, -1, 3L * ix[1]);
  put(c, 1, 3L * ix[2]);
  c.b = -100 * (z[ix[2]] - z[ix[1]]);
  c.degree = 1;
}

}  // namespace

bool form_constraint(int16 type, const std::array<int16, 5>& ix, real fix_distance, Constraint& c) {
  c = Constraint{};
  switch (type) {
    case plane_constraint: plane(ix, c); return true;
    case horizontal_distance_constraint: return distance(ix, fix_distance, false, c);
    case spatial_distance_constraint: return distance(ix, fix_distance, true, c);
    default: level(ix, c); return true;  // horizontal_plane_constraint
  }
}

}  // namespace geofit
