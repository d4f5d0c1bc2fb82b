// INVEST: removal of one full turn from an angular misclosure.
//
// Purpose
//   An observed direction or angle near 0 grads compared with a computed one near 400 grads (or
//   the reverse) gives a misclosure near +-400 grads; one full turn is removed towards zero when
//   the magnitude exceeds 399 grads. Smaller magnitudes are returned unchanged, and only one turn
//   is ever removed.
// Arguments
//   angle  (in)  misclosure in radians
// Result
//   The folded misclosure in radians.
// Failure
//   None.
#include "model/model.h"

namespace geofit {

// The limit and the turn are 64-bit constants: 399 grads and 400 grads in radians.
static constexpr double turn399 = 6.267477343911637;
static constexpr double turn = 6.283185307179586;

real invest(real angle) {
  const real mag = dfabs(angle);
  if (mag > turn399) {
    const real folded = mag - turn;
    return angle < 0 ? -folded : folded;
  }
  return angle;
}

}  // namespace geofit
