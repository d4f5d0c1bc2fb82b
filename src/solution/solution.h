// Normal equations and reference frame: the packed in-place inversion, the datum step and its
// dialogs.
#pragma once
#include "driver/real.h"

namespace geofit {

// Inverts the packed symmetric matrix of order m in n[1 .. m(m+1)/2] in place; elements behind it
// are untouched. Returns false, leaving the matrix unusable, when it is not positive definite.
bool chol();

void constr3();              // reference frame dialog and solution: n becomes Q, kct, icon set
void mes_ref();              // the option dialog
void check_external_code();  // the code-not-found message

}  // namespace geofit
