// Check of a constraint (judge_constraint).
//
// Whether an added geometric constraint can be applied to the current solution.
//
// Purpose
//   Judges the constraint h . Delta = b with the cofactor d = h Q h^T of its value before it
//   changes anything, in this order:
//   degenerate  the coefficients, with those of a repeated unknown added together, all vanish
//               relative to the constraint's natural size (the same point entered twice, four
//               points on one straight line);
//   frame       in a free network (icon = 2) the datum itself could fulfil the constraint: h is
//               not orthogonal to a row of E (translations in x, y, z, rotation about z and, for
//               a defect kct = 5, the scale), each compared with the sum of its absolute terms,
//               the rows formed from the coordinates reduced to their centroid. A condition that
//               is homogeneous of degree k in the coordinates (coplanarity, equal heights) is
//               kept by every change of scale; its gradient has the scale component -k b / 100
//               only because it is linearised where the condition does not hold yet, and that
//               part is removed before the scale row is compared. A distance has no such part:
//               a free scale fulfils it, and the F test does not apply;
//   determined  d <= tolerance * (sum |h_k| sqrt Q0(icor_k, icor_k))^2, Q0 the cofactor matrix
//               of the first solution: the value of the constraint cannot change any more,
//               because it rests on fixed coordinates only or follows from the constraints in
//               force (the same constraint twice, or the difference of two in force). The scale
//               comes from the first solution: when the constraints in force determine the
//               unknowns of this one, every term of d at the current Q has shrunk to the
//               rounding residue of the earlier updates, and a residue against its own size
//               tells nothing.
//   The tolerance is constraint_tolerance (quality/constraint.h).
// Inputs
//   c  the constraint (CST_EQ); d  its cofactor at the current Q
// Globals read
//   icon, kct, n1, x, y, z, n[1 .. n2v], nc, q0d
// Result
//   The refusal, or Refusal::none when the constraint can be applied.
// Failure
//   None.
#include <algorithm>
#include <vector>

#include "state/globals.h"
#include "quality/constraint.h"
#include "solution/solution.h"

namespace geofit {
namespace {

bool vanishes(const Constraint& c) {
  real largest = 0;
  for (int16 k = 1; k <= c.nh; ++k) {
    real sum = 0;
    for (int16 t = 1; t <= c.nh; ++t)
      if (c.icor[t] == c.icor[k]) sum += c.h[t];
    largest = std::max(largest, dfabs(sum));
  }
  return largest <= constraint_tolerance * c.size;
}

bool frame_can_fulfil(const Constraint& c) {
  real cx = 0, cy = 0, cz = 0;
  for (int16 t = 1; t <= n1; ++t) {
    cx += x[t];
    cy += y[t];
    cz += z[t];
  }
  cx /= n1;
  cy /= n1;
  cz /= n1;
  std::vector<real> xr(n1 + 1), yr(n1 + 1), zr(n1 + 1);
  for (int16 t = 1; t <= n1; ++t) {
    xr[t] = x[t] - cx;
    yr[t] = y[t] - cy;
    zr[t] = z[t] - cz;
  }
  const int16 rows = std::min<int16>(kct, 5);
  for (int16 r = 1; r <= rows; ++r) {
    real dot = 0, size = 0;
    for (int16 k = 1; k <= c.nh; ++k) {
      real col[6];
      datum_column(c.icor[k], xr.data(), yr.data(), zr.data(), col);
      const real term = c.h[k] * col[r];
      dot += term;
      size += dfabs(term);
    }
    if (r == 5) {
      const real kept = c.degree * c.b / 100;
      dot += kept;
      size += dfabs(kept);
    }
    if (dfabs(dot) > constraint_tolerance * size) return true;
  }
  return false;
}

// (sum |h_k| sqrt Q0(icor_k, icor_k))^2, with Q0 the cofactor matrix of the first solution
// (the Q in force while nc is 0, kept in q0d afterwards). Every element of the positive
// semi-definite Q0 is bounded by the roots of its two diagonal elements, so this is at least
// h Q0 h^T, and it bounds the rounding residue that the updates leave in d once the
// constraints in force determine the constraint's value: the elements of the updated Q only
// shrink against those of Q0. The terms of d at the current Q would shrink with them, to
// nothing but that residue.
real first_solution_scale(const Constraint& c) {
  real sum = 0;
  for (int16 k = 1; k <= c.nh; ++k) {
    const long p = c.icor[k];
    sum += dfabs(c.h[k]) * dsqrt(dfabs(nc == 0 ? real(n[idx(p, p)]) : q0d[p]));
  }
  return sum * sum;
}

}  // namespace

Refusal judge_constraint(const Constraint& c, real d) {
  if (vanishes(c)) return Refusal::degenerate;
  if (icon == inner_constraints && frame_can_fulfil(c)) return Refusal::frame;
  if (d <= constraint_tolerance * first_solution_scale(c)) return Refusal::determined;
  return Refusal::none;
}

}  // namespace geofit
