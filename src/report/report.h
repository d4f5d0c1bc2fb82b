// The results report: header, coordinate table, accuracy section, final coordinate file.
#pragma once
#include "state/real.h"

namespace geofit {

void first_label();      // report header up to the coordinate table headings of section 1.1
void wri_cor();          // coordinate rows; sets xf, yf, zf
// The coordinates of a station (its index) that the datum holds fixed, as bits x 1, y 2, z 4.
int station_fixed_mask(int station);
void ellxyz();           // covariance matrix, error ellipsoid and ellipses of every station
// Cofactor Q(p, q) of the solution as every figure of the report takes it: 0 within its round-off.
real shown_cofactor(long p, long q);
// Root of x^3 + soa1 x^2 + soa2 x + soa3 = 0 by Newton's method from sox, tolerance soe.
real soleq(real soa1, real soa2, real soa3, real sox, real soe);
void create_file_st1();  // optional file of the final coordinates of the instrument stations

}  // namespace geofit
