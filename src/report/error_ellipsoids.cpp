// Accuracy of the stations (ellxyz).
//
// Covariance matrix, error ellipsoid and error ellipses of every station.
//
// Purpose
//   Writes, station by station in the order of the coordinate file, the covariance matrix of
//   the station's coordinates (mm^2), the standard error ellipsoid (semi-axes in mm, azimuth and
//   vertical angle of each axis in grads) and the standard error ellipses in the xy, xz and yz
//   planes (semi-axes in mm, orientation of the major axis in grads). A coordinate held fixed
//   by the reference frame is announced as constant and shown as "-"; the ellipsoid needs all
//   three coordinates free, the ellipses at most one fixed; a station fixed in all three
//   coordinates writes nothing.
// Globals read
//   fptr6       open report file, after the heading of the accuracy section
//   n1, idst    number of stations; station code of each index
//   n           packed cofactor matrix of the coordinate unknowns, cm^2 per unit variance
//   qweight, qbase  its round-off (solution/cofactor_roundoff.cpp), from which the bounds qerr
//               of the current Q are formed here
//   sa2, ndf    a-posteriori variance factor, used when ndf > 0; without redundancy the
//               cofactors are printed as they stand (factor 1)
//   icon, kct, nfs  the fixed coordinates (station_fixed_mask)
// Round-off
//   Every cofactor is taken through shown_cofactor, which shows a cofactor within its round-off
//   bound as 0, and an eigenvalue below 0 by no more than the Newton tolerance, the accuracy the
//   solver gives every eigenvalue, is 0 as well. A coordinate that only the datum determines, or
//   a direction that a constraint holds (a spatial distance from a fixed point), thus shows
//   0.000 in the matrix and semi-axes of 0.00 with the orientation of a zero ellipse (0), as a
//   station with a block of zeros does, instead of -0.000 and a dash.
// Failure
//   None reported, and no nan or inf is ever printed. Degenerate blocks (no correlations, equal
//   eigenvalues, an axis without x or y component, a circular ellipse, a singular block) get
//   the figures that exist, and a dash right-aligned in the number's field where none exists:
//   the ellipsoid semi-axis of a negative eigenvalue, every figure of an eigenvalue that Newton
//   did not find, the major ellipse semi-axis of a block with negative variances. The minor
//   ellipse semi-axis is 0 whenever m <= w. The orientation of a circular ellipse, where every
//   direction is an axis, is printed as 0.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "platform/console.h"
#include "state/globals.h"
#include "model/model.h"
#include "solution/solution.h"
#include "report/report.h"

namespace geofit {

// Marks a figure that does not exist; the line writer prints a dash in its place.
static constexpr real no_figure = std::numeric_limits<real>::quiet_NaN();
static constexpr real newton_tolerance = 1e-08L;  // cm^2
// The closed axis formula solves rows 2 and 3 of (C - L I) v = 0 with v = (1, vy, vz); its
// first row, relative to the size of the block, must vanish to this level as well, else the
// axis has no x component and the formula's vector is no axis.
static constexpr real axis_tolerance = 1e-9L;

namespace text = report_text;

// ----------------------------------------------------------------------------------------------
// Error ellipsoid. c is the full symmetric covariance block, cm^2, rows and columns x, y, z.

// Value of the characteristic cubic L^3 + a1 L^2 + a2 L + a3 and of its derivative.
static real cubic(const real co[3], real lam) { return lam * lam * lam + co[0] * (lam * lam) + co[1] * lam + co[2]; }
static real slope(const real co[3], real lam) { return 3 * lam * lam + 2 * co[0] * lam + co[1]; }

// Start value -num/den; a vanishing den (zero trace, or a2 = 0 for a block of rank one or
// less) starts at 0, which is then a root of a positive semi-definite block. A vanishing num
// starts at +0, so that a zero eigenvalue is never printed as -0.00.
static real start_value(real num, real den) { return den != 0 && num != 0 ? -num / den : 0; }

// Eigenvalue by Newton from the start value. A start that is already a root is taken as it is
// (Newton would keep it, except where the slope vanishes there: a multiple root). A result
// from which a further step would still be longer than the tolerance is no root: Newton met a
// zero slope, or ran out of steps. A root below 0 by no more than the tolerance is 0: a block
// of covariances has none below 0, and the solver cannot tell it from 0.
static real eigenvalue(const real co[3], real start) {
  real lam = start;
  if (cubic(co, start) != 0) {
    lam = soleq(co[0], co[1], co[2], start, newton_tolerance);
    const real f = cubic(co, lam);
    const real d = slope(co, lam);
    if (f != 0 && (d == 0 || dfabs(f / d) > newton_tolerance)) return no_figure;
  }
  return lam < 0 && lam >= -newton_tolerance ? 0 : lam;
}

// The closed formula for the axis of eigenvalue lam, v = (1, vy, vz). False where it divides by
// zero or where its vector is no axis (see axis_tolerance).
static bool formula_axis(const real c[3][3], real lam, real v[3]) {
  const real dz = c[2][2] - lam;
  if (dz == 0) return false;
  const real c1 = (c[1][1] - lam) - c[1][2] * c[1][2] / dz;
  if (c1 == 0) return false;
  const real c2 = c[1][2] * c[0][2] / dz - c[0][1];
  v[0] = 1;
  v[1] = c2 / c1;
  v[2] = (-c[0][2] - c[1][2] * v[1]) / dz;
  real scale = dfabs(lam);
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) scale = std::fmax(scale, dfabs(c[p][q]));
  }
  const real first_row = (c[0][0] - lam) + c[0][1] * v[1] + c[0][2] * v[2];
  return std::isfinite(first_row) &&
         dfabs(first_row) <= axis_tolerance * scale * (1 + dfabs(v[1]) + dfabs(v[2]));
}

static real dot(const real p[3], const real q[3]) {
  return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}

// Axis of eigenvalue lam where the closed formula has none. For a simple eigenvalue the rows of
// C - lam I span a plane and their cross product is the axis; the largest of the three products
// is the most accurate. A multiple eigenvalue leaves rank one or none: every vector orthogonal
// to the non-zero rows is an axis, and the coordinate axis least aligned with the largest row,
// made orthogonal to it, is taken, so that a block without correlations gives the axes x, y, z.
static void fallback_axis(const real c[3][3], real lam, real v[3]) {
  real row[3][3];
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) row[p][q] = c[p][q] - (p == q ? lam : 0);
  }
  static const int pair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  real best = 0;
  for (const auto& pr : pair) {
    const real* ra = row[pr[0]];
    const real* rb = row[pr[1]];
    const real w[3] = {ra[1] * rb[2] - ra[2] * rb[1], ra[2] * rb[0] - ra[0] * rb[2],
                       ra[0] * rb[1] - ra[1] * rb[0]};
    const real norm = dot(w, w);
    if (norm > best) {
      best = norm;
      for (int t = 0; t < 3; ++t) v[t] = w[t];
    }
  }
  if (best > 0) return;
  const real* ra = row[0];
  real rr = 0;
  for (const auto& candidate : row) {
    const real cc = dot(candidate, candidate);
    if (cc > rr) {
      rr = cc;
      ra = candidate;
    }
  }
  int least = 0;
  for (int t = 1; t < 3; ++t) {
    if (dfabs(ra[t]) < dfabs(ra[least])) least = t;
  }
  for (int t = 0; t < 3; ++t) v[t] = (t == least ? 1 : 0) - (rr > 0 ? ra[least] / rr * ra[t] : 0);
}

// Azimuth and vertical angle (grads) of the axis along v. The end named is the one of the
// closed formula: positive x; for an axis in the yz plane positive y, for the vertical axis
// the upper end. With vx = 1 and vy != 0 this is the formula as it stands; for vy = 0 the
// vertical angle is the elevation itself (400 + elevation below the horizon).
static void axis_angles(real v[3], real& azimuth, real& vertical) {
  const bool flip = v[0] < 0 || (v[0] == 0 && (v[1] < 0 || (v[1] == 0 && v[2] < 0)));
  if (flip) {
    for (int t = 0; t < 3; ++t) v[t] = -v[t];
  }
  if (v[0] > 0) {
    v[1] = v[1] / v[0];
    v[2] = v[2] / v[0];
    v[0] = 1;
  }
  const real az = arctan(v[0], v[1]);
  const real va = (v[0] != 0 && v[1] != 0) ? arctan(v[2] * dcos(az), v[1])
                                           : arctan(v[2], dsqrt(v[0] * v[0] + v[1] * v[1]));
  azimuth = az * rad_to_grad;
  vertical = va * rad_to_grad;
}

static void write_ellipsoid(const real c[3][3]) {
  const real cxx = c[0][0], cyy = c[1][1], czz = c[2][2];
  const real cxy = c[0][1], cxz = c[0][2], cyz = c[1][2];
  const real co[3] = {
      -(cxx + cyy + czz),
      -(cxy * cxy + cxz * cxz + cyz * cyz - cyy * cxx - czz * cxx - cyy * czz),
      -(cxx * cyy * czz + 2 * cxy * cxz * cyz - cxx * (cyz * cyz) - cyy * (cxz * cxz) -
        czz * (cxy * cxy))};
  const real start[3] = {-co[0], start_value(co[1], co[0]), start_value(co[2], co[1])};

  std::fprintf(fptr6, "\n");
  print_line(fptr6, text::error_ellipsoid);
  std::fprintf(fptr6, "\n");
  for (const char* heading : text::ellipsoid_heading) print_line(fptr6, heading);
  for (int t = 0; t < 3; ++t) {
    const real lam = eigenvalue(co, start[t]);
    real length = no_figure, azimuth = no_figure, vertical = no_figure;
    if (std::isfinite(lam)) {
      if (lam >= 0) length = 10 * dsqrt(lam);
      real v[3];
      if (!formula_axis(c, lam, v)) fallback_axis(c, lam, v);
      axis_angles(v, azimuth, vertical);
    }
    print_figures(fptr6, text::ellipsoid_axis[t], length, azimuth, vertical);
  }
}

// ----------------------------------------------------------------------------------------------
// Error ellipses

// Major and minor semi-axis (mm) and orientation (grads) of the ellipse in the plane (p, q).
// A circular ellipse meets arctan(0, 0), which is 0.
static void ellipse(const real c[3][3], int p, int q, real fig[3]) {
  const real mid = (c[p][p] + c[q][q]) / 2;
  const real d = c[p][p] - c[q][q];
  const real w = dsqrt(d * d / 4 + c[p][q] * c[p][q]);
  fig[0] = mid + w >= 0 ? 10 * dsqrt(mid + w) : no_figure;
  fig[1] = mid > w ? 10 * dsqrt(mid - w) : 0;
  fig[2] = (arctan(2 * c[p][q], c[q][q] - c[p][p]) / 2) * rad_to_grad;
}

static void write_ellipses(const real c[3][3], int mask) {
  static const int plane[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  // fig[e] = major, minor, orientation of the e-th ellipse shown; planes with a fixed
  // coordinate are left out.
  real fig[3][3] = {};
  int count = 0;
  for (const auto& pl : plane) {
    if ((mask & ((1 << pl[0]) | (1 << pl[1]))) == 0) ellipse(c, pl[0], pl[1], fig[count++]);
  }
  const int variant = mask == 4 ? 3 : mask;
  std::fprintf(fptr6, "\n\n");
  print_line(fptr6, text::error_ellipses);
  print_line(fptr6, text::projection);
  std::fprintf(fptr6, "\n");
  print_line(fptr6, text::planes);
  print_line(fptr6, text::semiaxes);
  print_figures(fptr6, text::ellipse_row[variant][0], fig[0][0], fig[1][0], fig[2][0]);
  print_figures(fptr6, text::ellipse_row[variant][1], fig[0][1], fig[1][1], fig[2][1]);
  print_line(fptr6, text::azimuth);
  print_figures(fptr6, text::ellipse_row[variant][2], fig[0][2], fig[1][2], fig[2][2]);
}

// ----------------------------------------------------------------------------------------------

static void write_matrix(const real c[3][3], int mask) {
  print_line(fptr6, text::covariance_matrix);
  for (int p = 0; p < 3; ++p) {
    real shown[3] = {0, 0, 0};
    int count = 0;
    for (int q = 0; q <= p; ++q) {
      if ((mask & ((1 << q) | (1 << p))) == 0) shown[count++] = c[q][p] * 100;
    }
    print_figures(fptr6, text::matrix_row[mask][p], shown[0], shown[1], shown[2]);
  }
}

void ellxyz() {
  con::ProgressStep step("estimating the accuracy");
  const real factor = ndf > 0 ? sa2 : 1;
  roundoff_bounds();
  for (int st = 1; st <= n1; ++st) {
    con::progress(st - 1, n1);
    const int mask = station_fixed_mask(st);
    if (mask == 7) continue;
    real c[3][3];
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q) c[p][q] = factor * shown_cofactor(3 * st - 2 + p, 3 * st - 2 + q);
    }
    std::fprintf(fptr6, "\n");
    std::fprintf(fptr6, text::point, idst[st]);
    if (mask != 0) {
      std::fprintf(fptr6, "\n");
      for (int t = 0; t < 3; ++t) {
        if (mask & (1 << t)) print_line(fptr6, text::constant[t]);
      }
    }
    std::fprintf(fptr6, "\n\n");
    write_matrix(c, mask);
    if (mask == 0) write_ellipsoid(c);
    if (mask == 0 || mask == 1 || mask == 2 || mask == 4) write_ellipses(c, mask);
  }
}

}  // namespace geofit
