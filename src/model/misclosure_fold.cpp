// Folding of an angular misclosure (invest).
//
// Folding of an angular misclosure into one half turn either side of zero.
//
// Purpose
//   An observed direction or angle near 0 grads compared with a computed one near 400 grads (or
//   the reverse) gives a misclosure near +-400 grads, and approximate coordinates a few metres
//   off can leave one anywhere beyond +-200 grads; every misclosure is folded by whole turns into
//   [-200, 200] grads, so that the linearisation always starts from the nearer side of the
//   circle. A misclosure beyond 399 grads is folded exactly as by the removal of one turn from
//   its magnitude, bit for bit; one within +-200 grads is returned unchanged.
// Arguments
//   angle  (in)  misclosure in radians
// Result
//   The folded misclosure in radians, in [-pi, pi].
// Failure
//   None.
#include "model/model.h"

namespace geofit {

// 64-bit constants: a half turn (200 grads) and a full turn (400 grads) in radians.
static constexpr double half_turn = 3.141592653589793;
static constexpr double turn = 6.283185307179586;

real invest(real angle) {
  const real mag = dfabs(angle);
  if (mag <= half_turn) return angle;
  real folded = mag;
  while (folded > half_turn) folded -= turn;
  return angle < 0 ? -folded : folded;
}

}  // namespace geofit
