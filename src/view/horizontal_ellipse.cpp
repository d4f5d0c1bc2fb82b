// horizontal_ellipse and plan_ellipse: the error ellipse of a station in the plan from its
// covariance block (and of any 2 x 2 covariance), with the formulas of the report's xy ellipse, so
// that the picture shows the report's figures.
#include <cmath>

#include "view/view.h"

namespace geofit::view {

PlanEllipse horizontal_ellipse(const StationResult& station) {
  const bool x_free = (station.fixed & 1) == 0, y_free = (station.fixed & 2) == 0;
  if (!x_free && !y_free) return {};
  const double cxx = x_free ? station.cov[0][0] : 0, cyy = y_free ? station.cov[1][1] : 0;
  const double cxy = x_free && y_free ? station.cov[0][1] : 0;
  if (!results::given(cxx) || !results::given(cyy) || !results::given(cxy)) return {};
  return plan_ellipse(cxx, cyy, cxy);
}

PlanEllipse plan_ellipse(double cxx, double cyy, double cxy) {
  PlanEllipse e;
  const double m = (cxx + cyy) / 2;
  const double w = std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy);
  if (m + w < 0) return e;
  e.present = true;
  e.a = std::sqrt(m + w);
  e.b = m > w ? std::sqrt(m - w) : 0;
  // Azimuth of the major axis from +y towards +x, in [0, 200) grads.
  double angle = std::atan2(2 * cxy, cyy - cxx);
  if (angle < 0) angle += 2 * M_PI;
  e.azimuth = angle / 2 * 200 / M_PI;
  return e;
}

}  // namespace geofit::view
