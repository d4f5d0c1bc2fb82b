// The global state of the adjustment, shared by every operation of a run.
// Arrays are 1-based: element 0 exists and is never used; every extent counts it.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "state/large_pages.h"
#include "state/real.h"

namespace geofit {

// Run level (program run)
extern std::string projectname;  // project name as typed, 1 to 8 characters when accepted
extern std::string fname1, fname2, fname3, fname4;  // .cor, .obn, .sl1, .st1
extern std::FILE* fptr4;  // coordinate file
extern std::FILE* fptr5;  // observation file
extern std::FILE* fptr6;  // report file, open from its creation to the cleanup
extern int16 snoop;       // 1: data snooping requested (first adjustment only)
extern int16 contestc;    // answer of the continuation menu

// Counts of the first pass
extern int16 n1, n1_max, nd, nd_max, nstp;
// Sizes: n2 = 3 n1 coordinate unknowns, nu = n2 + nd unknowns; packed sizes in 64 bits
extern int16 n2, nu;
extern long nn, n2v;

// Working arrays
extern std::vector<real> x, y, z;       // approximate coordinates (m) by station index
extern std::vector<real> xf, yf, zf;    // adjusted coordinates (m) of the last solution
extern std::vector<int16> idst;         // station code of each index
extern std::vector<int16> idinv;        // station index of each code, n1_max + 1 entries
extern std::vector<int16> idir;         // orientation ordinal of each set number, nd_max + 1
extern std::vector<real> orien;         // approximate orientation (rad) by ordinal, nd_max + 1
// The storage of the packed matrix, on huge pages where the system has them (large_pages.h).
using PackedMatrix = std::vector<Real10, LargePages<Real10>>;
extern PackedMatrix n;                  // packed coordinate block of the normal matrix, later Q
extern std::vector<real> u;             // right-hand side, later the orientation corrections (cc)
extern std::vector<real> xs;            // coordinate corrections (cm)
// Round-off of the cofactors (solution/cofactor_roundoff.cpp): the weights and the part fixed by
// the datum step, and the bound of each Q(p, p) of the current Q in cm^2 (empty: Q taken as exact).
extern std::vector<real> qweight, qbase, qerr;
extern std::vector<int16> stat_ins;     // instrument stations in order of first appearance
// The orientation rows of the normal matrix, kept by direction set d (1 .. nd) rather than in n:
// the coordinate unknowns p (increasing) whose element N(n2 + d, p) is not zero (the observation
// pass keeps every unknown a direction names, the elimination drops the zeros), those elements,
// and N(n2 + d, n2 + d). Every other element of an orientation row is exactly zero: a direction
// couples its set's orientation to its own two stations only.
extern std::vector<std::vector<int16>> set_unknowns;
extern std::vector<std::vector<real>> set_row;  // set_row[d][t] = N(n2 + d, set_unknowns[d][t])
extern std::vector<real> set_diagonal;          // set_diagonal[d] = N(n2 + d, n2 + d)
// The orientation row of set d in full: element p = N(n2 + d, p), p = 1 .. n2.
std::vector<real> orientation_row(int16 d);

// The current observation
extern int16 i, j, k, jj;
extern real r, s, ob, tho, rhinstr, rhtarget;
extern std::array<real, 7> a;       // coefficients a[1..ni]
extern std::array<int16, 11> icren; // unknown number of each coefficient
extern std::array<int16, 6> iadr;   // the fields below of the current observation
// The fields of iadr: from and to station (codes), orientation ordinal of a direction, observation
// code, third integer.
inline constexpr int iadr_from = 1, iadr_to = 2, iadr_ordinal = 3, iadr_code = 4, iadr_third = 5;
extern std::array<int16, 7> l;      // l[t]: number of observations of code t
extern int16 iflag;                 // datum defect 4 ... 7

// Datum definition
extern int16 icon, kct, total_number_of_fix_points, m;
// The datum options of icon, as the reference-frame dialog numbers them.
inline constexpr int16 fixed_coordinates = 1, inner_constraints = 2, partial_inner_constraints = 3;
extern std::array<int16, 16> nfs;       // unknown numbers of the fixed coordinates, 1..15
extern std::array<int16, 10> fix_point; // station codes of the fixed points, 1..9
extern std::array<int16, 10> fix_cor;   // fix type 1..7 of each fixed point

// Constraints and statistics
extern int16 nc;     // number of added geometric constraints in force
extern std::vector<real> q0d;  // Q(p, p), p = 1 .. n2, of the first solution, kept when the
                               // first constraint changes Q: the scale of the constraint check
extern int16 ndf;    // degrees of freedom
extern real sa2;     // a-posteriori variance factor

// The fast kernels give the same bits as the plain loops, which remain the reference; the build
// option GEOFIT3_PLAIN_KERNELS makes the plain loops the default, for comparison. Not reset.
extern bool plain_kernels;

// Returns every global to its initial value and releases the arrays.
void reset_globals();

}  // namespace geofit
