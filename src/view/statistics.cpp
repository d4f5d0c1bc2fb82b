// The tests of a solution with their critical values and p-values, from the distributions of
// Boost.Math: the global test of the variance factor, data snooping and the F test of the
// constraints.
#include <algorithm>
#include <cmath>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "view/view.h"

namespace geofit::view {

using boost::math::chi_squared;
using boost::math::complement;
using boost::math::fisher_f;
using boost::math::students_t;

// Computes quantiles, p-values and accept-or-reject decisions for a solution from the chi-square,
// F and Student distributions. The functions share no state. Each test starts from a default
// result and returns it early, with `defined` still false, when its degrees of freedom or input do
// not suffice, so a caller has to look at `defined` before the other figures. The chi-square
// interval serves the global test here and the variance components too.
double student_t_quantile(double p, double dof) { return boost::math::quantile(students_t(dof), p); }
double fisher_f_quantile(double p, double dof1, double dof2) {
  return boost::math::quantile(fisher_f(dof1, dof2), p);
}
double chi_squared_quantile(double p, double dof) { return boost::math::quantile(chi_squared(dof), p); }
ChiSquaredInterval chi_squared_interval(double alpha, double dof) {
  const chi_squared chi2(dof);
  return {boost::math::quantile(chi2, alpha / 2), boost::math::quantile(complement(chi2, alpha / 2))};
}

VarianceTest variance_test(const results::Statistics& statistics, double alpha) {
  VarianceTest t;
  if (statistics.dof <= 0) return t;
  const chi_squared chi2(statistics.dof);
  t.defined = true;
  t.statistic = statistics.omega;
  const ChiSquaredInterval accepted = chi_squared_interval(alpha, statistics.dof);
  t.lower = accepted.lower;
  t.upper = accepted.upper;
  const double below = boost::math::cdf(chi2, t.statistic);
  // Doubles the smaller tail, which matches the equal-tailed interval above: with 0.98 below and
  // 0.02 above, p is 0.04, and at alpha 0.05 the statistic lies beyond `upper`. The cap at 1
  // catches rounding near the median.
  t.p_value = std::min(1.0, 2 * std::min(below, boost::math::cdf(complement(chi2, t.statistic))));
  t.accepted = t.statistic >= t.lower && t.statistic <= t.upper;
  return t;
}

SnoopingTest snooping_test(const Solution& solution, double alpha) {
  SnoopingTest t;
  const int dof = solution.statistics.dof - 1;
  // Sized before the early returns, so p_values can be indexed by observation even when the test
  // is undefined.
  t.p_values.assign(solution.observations.size(), results::none);
  if (!solution.snooping || dof < 1) return t;
  const students_t student(dof);
  for (size_t i = 0; i < solution.observations.size(); ++i) {
    const double ti = solution.observations[i].ti;
    if (!results::given(ti)) continue;
    ++t.tested;
    t.p_values[i] = std::min(1.0, 2 * boost::math::cdf(complement(student, std::fabs(ti))));
  }
  if (t.tested == 0) return t;
  t.defined = true;
  t.dof = dof;
  // For alpha 0.05 and 10 tested observations this gives about 0.00512. log1p and expm1 keep the
  // digits that 1 - (1 - alpha)^(1/n) would lose for a small level; the return above keeps the
  // divisor from being zero.
  t.alpha0 = -std::expm1(std::log1p(-alpha) / t.tested);
  t.critical = boost::math::quantile(complement(student, t.alpha0 / 2));
  for (size_t i = 0; i < solution.observations.size(); ++i) {
    const double ti = solution.observations[i].ti;
    if (results::given(ti) && std::fabs(ti) > t.critical) t.flagged.push_back(static_cast<int>(i));
  }
  // Stable, so observations with equal |ti| stay in observation order.
  std::stable_sort(t.flagged.begin(), t.flagged.end(), [&](int a, int b) {
    return std::fabs(solution.observations[a].ti) > std::fabs(solution.observations[b].ti);
  });
  return t;
}

ConstraintTest constraint_test(const Solution& solution, const Solution& first, double alpha) {
  ConstraintTest t;
  t.k = solution.statistics.dof - first.statistics.dof;
  t.f0 = first.statistics.dof;
  // The first solution has nothing to be compared with, and the F distribution needs both degrees
  // of freedom positive.
  if (solution.number == 1 || !results::given(solution.statistics.f_statistic) || t.k < 1 || t.f0 < 1) return t;
  const fisher_f f(t.k, t.f0);
  t.defined = true;
  t.statistic = solution.statistics.f_statistic;
  t.critical = boost::math::quantile(complement(f, alpha));
  // The F distribution starts at zero, so a negative statistic is taken as 0 and gets p = 1.
  t.p_value = boost::math::cdf(complement(f, std::max(0.0, t.statistic)));
  t.accepted = t.statistic <= t.critical;
  return t;
}

double confidence_factor(double p, int dof) {
  // For p = 0.95 the factor is about 2.86 with f = 10 and about 2.45 with f = 0.
  if (dof > 0) return std::sqrt(2 * fisher_f_quantile(p, 2, dof));
  return std::sqrt(chi_squared_quantile(p, 2));
}

double interval_factor(double p, int dof) {
  if (dof > 0) return std::sqrt(fisher_f_quantile(p, 1, dof));
  return std::sqrt(chi_squared_quantile(p, 1));
}

}  // namespace geofit::view
