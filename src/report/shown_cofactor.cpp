// The cofactor as the report shows it (shown_cofactor).
//
// Every figure of the accuracy section comes from the cofactors Q(p, q) of the solution in n.
//
// Purpose
//   A cofactor within its round-off bound (cofactor_roundoff: the bounds that roundoff_bounds
//   formed for the current Q) cannot be told from 0 by the arithmetic that formed it, and is
//   shown as 0. A coordinate that only the datum determines, whose cofactors are 0 in
//   exact arithmetic, thus shows C(x,x)= 0.000 and semi-axes of 0.00 instead of -0.000 and a
//   dash. Every other cofactor is returned as it stands, a negative variance beyond round-off
//   too, so that a broken solution still shows.
// Globals read
//   n[1 .. n2v]  the cofactor matrix Q; qerr through cofactor_roundoff
#include "state/globals.h"
#include "solution/solution.h"
#include "report/report.h"

namespace geofit {

real shown_cofactor(long p, long q) {
  const real v = n[idx(p, q)];
  const real bound = cofactor_roundoff(p, q);
  return v <= bound && -v <= bound ? 0 : v;
}

}  // namespace geofit
