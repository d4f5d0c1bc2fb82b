// Quality control: data snooping and the testing of added geometric constraints, with their
// screens.
#pragma once
#include "state/real.h"

namespace geofit {

int16 mes_dasn();          // the data-snooping question: 1 yes, 0 no
void dasn(int16 observ);   // the residual rows with their test values, for observ observations
// The share of the orientation unknown of set d in the cofactor of the direction just read, with
// the coordinate coefficients a[1 .. ni] on icren[1 .. ni].
real orientation_share(int16 d, int ni);
// The cofactor of the adjusted value of the observation just read (cc^2 or cm^2 per unit
// weight), with the coordinate coefficients a[1 .. ni], a direction's orientation share included.
real adjusted_cofactor(int ni);
// The test value t of data snooping of the observation just read, with error dv and adjusted
// cofactor q, at the current sa2 and ndf; false when it has none.
bool test_value(real dv, real q, real& t);

// One added geometric constraint: entry, list record, update of xs and Q; false (nothing
// changed) when the constraint is refused.
bool contest();
void dis_cont();           // the continuation menu
void select_option_contest();  // the constraint-type menu
void flat();               // entry window: four points on one plane
void fix_hor_dis();        // entry window: fixed horizontal distance
void fix_spat_dis();       // entry window: fixed spatial distance
void hor_plan();           // entry window: two points on one horizontal plane

}  // namespace geofit
