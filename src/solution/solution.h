// Normal equations and reference frame: the packed in-place inversion, the datum step and its
// dialogs.
#pragma once
#include <vector>

#include "state/real.h"

namespace geofit {

// Inverts the packed symmetric matrix of order m in n[1 .. m(m+1)/2] in place; elements behind it
// are untouched. Returns false, leaving the matrix unusable, when it is not positive definite.
bool chol();

void constr3();              // reference frame dialog and solution: n becomes Q, kct, icon set
void mes_ref();              // the option dialog
// Where a message of the entry form style stands: its column and width. The entry form uses the
// defaults; a constraint window passes its own width, so that the message covers whole rows of
// the window instead of cutting through a label.
struct MessagePlace {
  int column = 15, width = 55;
};
void check_external_code(MessagePlace place = {});  // the code-not-found message

// The dialogs of the datum step. A message takes the two lines of its own text, of the width of
// the message it imitates (49 characters for option_message, 55 for form_message); the third
// line, the request for a key, is the same for every message of its kind.
int16 read_reply(int col, int row, int width);  // blanked field, value read, cursor parked
void option_message(const char* const lines[2]);  // beside the option dialog, like not-available
void form_message(const char* const lines[2], MessagePlace place = {});  // like code-not-found
void fix_form();  // the fixed-point entry form: fix_point, fix_cor, nfs, kct, the labels

// The two ways of removing the datum defect; both turn n[1 .. n2v] into the cofactor matrix Q and
// throw Failure when a matrix handed to chol is not positive definite, with these messages for
// the normal matrix and for E E^T.
inline constexpr const char* singular_normal_matrix =
    "The normal equations are singular: the datum defect is not removed";
inline constexpr const char* singular_inner_constraints =
    "The inner constraints are singular: too few distinct stations";
// The largest diagonal element of N, taken before the datum step; afterwards check_determined
// throws Failure when a cofactor Q(p, p) times it exceeds 1e10: a coordinate so much weaker than
// the best-determined one that the normal equations are nearly singular.
real largest_diagonal();
void check_determined(real largest);
// Round-off of the cofactors. The datum step keeps the diagonal mdiag of the matrix chol inverted
// while n holds its inverse A (keep_roundoff); the free network takes the sums of A
// (roundoff_sums) and hands them to add_datum_roundoff once n holds Q. roundoff_bounds then forms
// qerr, the bound of every Q(p, p) of the current Q, and cofactor_roundoff(p, q) is
// sqrt(qerr_p qerr_q) (0 without bounds: Q taken as exact).
void keep_roundoff(const std::vector<real>& mdiag);
std::vector<real> roundoff_sums();
void add_datum_roundoff(const std::vector<real>& sums_of_a);
void roundoff_bounds();
real cofactor_roundoff(long p, long q);
void fix_solution();    // fixed coordinates: elimination, inversion, expansion
bool inner_solution();  // inner constraints; false (n unchanged) when E does not fit N's defect

// Column c[1 .. 5] of the datum basis E of the free network for unknown q: translations in x, y,
// z, rotation about the vertical, scale (only c[1 .. d] are used), from the coordinates xr, yr,
// zr of station (q + 2) / 3 reduced to the centroid.
inline void datum_column(long q, const real* xr, const real* yr, const real* zr, real* c) {
  const long st = (q + 2) / 3;
  const long axis = q - 3 * (st - 1);  // 1 x, 2 y, 3 z
  c[1] = axis == 1 ? 1 : 0;
  c[2] = axis == 2 ? 1 : 0;
  c[3] = axis == 3 ? 1 : 0;
  c[4] = axis == 1 ? yr[st] : axis == 2 ? -xr[st] : 0;
  c[5] = axis == 1 ? xr[st] : axis == 2 ? yr[st] : zr[st];
}

// The columns of E of the unknowns 1 .. order, formed once: datum_column(q) at c[6 q + 1 ..].
inline std::vector<real> datum_columns(long order, const real* xr, const real* yr, const real* zr) {
  std::vector<real> c(6 * (order + 1), 0);
  for (long q = 1; q <= order; ++q) datum_column(q, xr, yr, zr, &c[6 * q]);
  return c;
}

// Kernels of the free network, each O(order^2).
// out[1 .. order(order+1)/2] += E^T S E (sign > 0) or -= (sign < 0), packed, in place;
// s[1 .. d(d+1)/2] is the packed symmetric S.
void form_et_s_e(Real10* out, const real* s, int16 d, long order, const real* xr, const real* yr,
                 const real* zr, int sign);
// True when N e_r vanishes, relative to the size of n[1 .. order(order+1)/2], for every row e_r.
bool datum_fits(int16 d, long order, const real* xr, const real* yr, const real* zr);
void solve_xs();  // xs[1 .. n2] = M u, M the packed symmetric matrix in n[1 .. n2v]
// Inverts the packed matrix e_et[1 .. d(d+1)/2] with chol in the head of n, which is parked and
// restored bit for bit; throws Failure when it is singular.
void invert_in_head(real* e_et, int16 d);

}  // namespace geofit
