// The orientation unknowns of the direction sets: their elimination from the normal equations.
// Each orientation row couples only to the coordinates of its own set's stations, so the fast
// form visits those terms only; every other term of the plain loops is exactly zero.
#pragma once

namespace geofit {

void find_set_unknowns();            // set_unknowns and set_row without their zero elements
void eliminate_orientations_plain();  // the reference loops over every coordinate unknown
void eliminate_orientations_fast();   // the same bits, touching the sets' own unknowns only

}  // namespace geofit
