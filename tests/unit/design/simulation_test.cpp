// The simulation of a planned network against what the statistics promise, from theory: the
// confidence regions hold the true positions at their probability, the variance test accepts at
// 1 - alpha, and data snooping finds an error of one MDB as often as the power of its own test
// (Student's t of the externally studentised residual) says; a wrong scale factor is caught.
#include <gtest/gtest.h>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "design/design.h"

namespace {

namespace design = geofit::design;
namespace engine = geofit::engine;

// A 3 x 3 grid of 200 m on a slope: from every station the directions of one set and the zenith
// angles to each neighbour (the diagonal ones too); a horizontal distance of every neighbouring
// pair, a height difference of every pair along the grid. 112 observations, 36 unknowns, a free
// network's defect of 4: f = 80. The values are left to the plan (0).
struct SimGrid {
  std::string cor, obn;
};
SimGrid sim_grid() {
  SimGrid g;
  auto code = [](int row, int col) { return 3 * row + col + 1; };
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      g.cor += std::to_string(code(row, col)) + " " + std::to_string(1000 + 200 * col + 7 * row) + " " +
               std::to_string(2000 + 200 * row - 5 * col) + " " + std::to_string(100 + 12 * row + 4 * col) + "\n";
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const int from = code(row, col);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int r = row + dr, c = col + dc;
          if ((dr == 0 && dc == 0) || r < 0 || r > 2 || c < 0 || c > 2) continue;
          const int to = code(r, c);
          const std::string pair = std::to_string(from) + " " + std::to_string(to);
          g.obn += pair + " " + std::to_string(from) + " 0 5 1 0 0\n";
          g.obn += pair + " 0 0 10 5 1.5 1.3\n";
          if (from < to) g.obn += pair + " 0 0 0.5 3 0 0\n";
          if (from < to && (dr == 0 || dc == 0)) g.obn += pair + " 0 0 0.3 6 0 0\n";
        }
    }
  return g;
}

// The grid as a plan pre-analysed for a free network, and the request of its simulation.
struct SimPlan {
  engine::PreAnalysis pre;
  design::SimulationRequest request;
  const engine::SolutionFigures& planned() const { return pre.adjustment.figures.at(0); }
};
SimPlan sim_plan(int sets, unsigned long seed) {
  const SimGrid g = sim_grid();
  const engine::PlannedProject plan = engine::planned_project("GRID", g.cor, g.obn);
  SimPlan p{engine::pre_analysis("GRID", g.cor, plan.observation_text, "2\nn\n2\n", {}), {}};
  p.request.name = "GRID", p.request.cor = g.cor, p.request.planned_obn = plan.observation_text;
  p.request.datum_answers = "2\n";
  p.request.sets = sets, p.request.seed = seed;
  return p;
}

bool sim_holds(const design::Share& s, double p) { return s.lower <= p && p <= s.upper; }

// The ellipse and ellipsoid factors of the view, scaled by 0.9 or 1.1: regions 10 % too small or
// too large, as a slip in a factor would make them.
double sim_small_ellipse(double p, int dof) { return 0.9 * geofit::view::confidence_factor(p, dof); }
double sim_large_ellipse(double p, int dof) { return 1.1 * geofit::view::confidence_factor(p, dof); }
double sim_small_ellipsoid(double p, int dof) { return 0.9 * design::ellipsoid_factor(p, dof); }
double sim_large_ellipsoid(double p, int dof) { return 1.1 * design::ellipsoid_factor(p, dof); }
// The 2-D factor taken for the ellipsoids.
double sim_planar_for_spatial(double p, int dof) { return geofit::view::confidence_factor(p, dof); }

// K = 500 sets of the grid (two workers, 2 s): each share's interval holds its promise, and a
// factor 10 % off, or the 2-D factor taken for the ellipsoids, moves the coverage out of its
// interval. The detection's promise in a network this small is the power of the test that data
// snooping makes: the externally studentised residual of the observation with the error, whose
// variance estimate leaves that observation out, is non-central t with f - 1 degrees of freedom
// and non-centrality delta0, tested at the Sidak level; 0.749 here. The MDB's power beta0 = 0.80
// is that of the normal test, which the t test reaches only as f grows.
TEST(Simulation, TheSharesHoldWhatTheStatisticsPromise) {
  const SimPlan p = sim_plan(500, 21);
  const std::vector<design::SimulatedSet> sets = design::simulated_sets(p.request, p.planned(), 2);
  ASSERT_EQ(sets.size(), 500u);
  const int f = sets[0].dof;
  ASSERT_EQ(p.planned().observations.size(), 112u);
  ASSERT_EQ(f, 80);
  const design::Simulation s =
      design::shares(p.request, sets, geofit::view::confidence_factor, design::ellipsoid_factor, 112);
  EXPECT_EQ(s.sets, 500);
  EXPECT_EQ(s.seed, 21u);
  EXPECT_EQ(s.ellipse_coverage.trials, 9 * 500);
  EXPECT_EQ(s.ellipsoid_coverage.trials, 9 * 500);
  EXPECT_EQ(s.variance_test_accepted.trials, 500);
  EXPECT_EQ(s.detected.trials, 500);
  EXPECT_TRUE(sim_holds(s.ellipse_coverage, 0.95)) << s.ellipse_coverage.share;
  EXPECT_TRUE(sim_holds(s.ellipsoid_coverage, 0.95)) << s.ellipsoid_coverage.share;
  EXPECT_TRUE(sim_holds(s.variance_test_accepted, 0.95)) << s.variance_test_accepted.share;
  EXPECT_EQ(s.ellipse_coverage.expected, 0.95);
  EXPECT_EQ(s.variance_test_accepted.expected, 0.95);

  const double n = 112, alpha0 = 1 - std::pow(0.95, 1 / n);
  const boost::math::normal z;
  const double delta0 = boost::math::quantile(z, 1 - alpha0 / 2) + boost::math::quantile(z, 0.80);
  const double critical = boost::math::quantile(boost::math::students_t(f - 1), 1 - alpha0 / 2);
  const boost::math::non_central_t t(f - 1, delta0);
  const double power = boost::math::cdf(boost::math::complement(t, critical)) + boost::math::cdf(t, -critical);
  EXPECT_TRUE(sim_holds(s.detected, power)) << s.detected.share << " against " << power;
  EXPECT_NEAR(s.detected.expected, power, 1e-9);
  EXPECT_LT(power, 0.80);

  struct Wrong {
    const char* what;
    design::RegionFactor ellipse, ellipsoid;
  };
  for (const Wrong& w : {Wrong{"10 % small", sim_small_ellipse, sim_small_ellipsoid},
                         Wrong{"10 % large", sim_large_ellipse, sim_large_ellipsoid},
                         Wrong{"planar for spatial", geofit::view::confidence_factor, sim_planar_for_spatial}}) {
    SCOPED_TRACE(w.what);
    const design::Simulation wrong = design::shares(p.request, sets, w.ellipse, w.ellipsoid);
    if (w.ellipse != geofit::view::confidence_factor) {
      EXPECT_FALSE(sim_holds(wrong.ellipse_coverage, 0.95));
    }
    EXPECT_FALSE(sim_holds(wrong.ellipsoid_coverage, 0.95));
  }
}

// The sets follow from the seed alone: the same with one worker, two or three, another with
// another seed.
TEST(Simulation, TheSeedAloneDecidesTheSets) {
  SimPlan p = sim_plan(5, 7);
  const std::vector<design::SimulatedSet> alone = design::simulated_sets(p.request, p.planned(), 1);
  ASSERT_EQ(alone.size(), 5u);
  EXPECT_EQ(design::simulated_sets(p.request, p.planned(), 2), alone);
  EXPECT_EQ(design::simulated_sets(p.request, p.planned(), 3), alone);
  p.request.seed = 8;
  const std::vector<design::SimulatedSet> other = design::simulated_sets(p.request, p.planned(), 1);
  for (size_t k = 0; k < alone.size(); ++k) EXPECT_NE(other[k].horizontal, alone[k].horizontal) << k;
  // The simulation is these sets counted.
  p.request.seed = 7;
  const design::Simulation s = design::simulate(p.request, p.planned());
  EXPECT_EQ(s.ellipse_coverage.hits, design::shares(p.request, alone).ellipse_coverage.hits);
}

// A set that cannot be adjusted (here the datum's answers run out) is named, in this process
// and from a worker alike.
TEST(Simulation, ASetThatCannotBeAdjustedIsNamed) {
  SimPlan p = sim_plan(2, 7);
  p.request.datum_answers = "1\n";
  for (int workers : {1, 2}) {
    try {
      design::simulated_sets(p.request, p.planned(), workers);
      ADD_FAILURE() << "no refusal with " << workers;
    } catch (const geofit::results::Refused& refused) {
      EXPECT_EQ(std::string(refused.what()), "simulated set 1: the adjustment ended unexpectedly") << workers;
    }
  }
}

// The metric of the regions on a covariance with strong correlations (an oblique, elongated
// ellipsoid) built from its eigenvectors R and eigenvalues 9, 1, 0.25, so that in 3-D the metric is
// the closed form sum of (R^T d)_k^2 / lambda_k and in the plane that of the 2 x 2 block's inverse;
// refused (NaN) where the covariance is not positive definite.
TEST(Simulation, TheDistanceIsInTheMetricOfTheCovariance) {
  using M3 = std::array<std::array<double, 3>, 3>;
  // Rodrigues: the rotation by t about the unit axis u.
  const auto rotation = [](double t, std::array<double, 3> u) {
    const double c = std::cos(t), s = std::sin(t);
    M3 r;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) r[p][q] = (p == q ? c : 0) + (1 - c) * u[p] * u[q];
    r[0][1] -= s * u[2], r[1][0] += s * u[2];
    r[0][2] += s * u[1], r[2][0] -= s * u[1];
    r[1][2] -= s * u[0], r[2][1] += s * u[0];
    return r;
  };
  const M3 rz = rotation(0.7, {0, 0, 1}), rd = rotation(0.4, {M_SQRT1_2, M_SQRT1_2, 0});
  M3 r{}, m{};
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      for (int k = 0; k < 3; ++k) r[p][q] += rz[p][k] * rd[k][q];
  const double lambda[3] = {9, 1, 0.25};
  geofit::results::StationResult st;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      for (int k = 0; k < 3; ++k) m[p][q] += r[p][k] * lambda[k] * r[q][k];
      st.cov[p][q] = m[p][q];
    }
  st.adjusted[0] = 1000.0021, st.adjusted[1] = 2000.0004, st.adjusted[2] = 99.9987;
  const std::array<long double, 3> truth = {1000, 2000, 100};
  const double d[3] = {2.1, 0.4, -1.3};
  double in_space = 0;
  for (int k = 0; k < 3; ++k) {
    const double along = r[0][k] * d[0] + r[1][k] * d[1] + r[2][k] * d[2];
    in_space += along * along / lambda[k];
  }
  const double in_plane = (m[1][1] * d[0] * d[0] - 2 * m[0][1] * d[0] * d[1] + m[0][0] * d[1] * d[1]) /
                          (m[0][0] * m[1][1] - m[0][1] * m[0][1]);
  EXPECT_NEAR(design::squared_distance(st, truth, 3), in_space, 1e-6);
  EXPECT_NEAR(design::squared_distance(st, truth, 2), in_plane, 1e-6);
  st.cov[1][0] = st.cov[0][1] = 1.01 * std::sqrt(m[0][0] * m[1][1]);  // rho above 1 in the plane
  EXPECT_FALSE(geofit::results::given(design::squared_distance(st, truth, 2)));
}

// Clopper-Pearson: each bound is where the binomial tail beyond the count is 2.5 %, summed here
// term by term; at 0 and at n hits the closed forms 1 - 0.025^(1/n) and 0.025^(1/n).
TEST(Simulation, TheIntervalIsClopperPearsons) {
  auto tail = [](long hits, long trials, double p, bool at_least) {
    double sum = 0;
    for (long k = at_least ? hits : 0; k <= (at_least ? trials : hits); ++k)
      sum += std::exp(std::lgamma(trials + 1.0) - std::lgamma(k + 1.0) - std::lgamma(trials - k + 1.0) +
                      k * std::log(p) + (trials - k) * std::log1p(-p));
    return sum;
  };
  struct Case {
    long hits, trials;
  };
  for (const Case& c : {Case{1, 10}, Case{47, 50}, Case{950, 1000}, Case{4270, 4500}}) {
    const design::Share s = design::binomial_share(c.hits, c.trials, 0.95);
    EXPECT_DOUBLE_EQ(s.share, double(c.hits) / c.trials);
    EXPECT_NEAR(tail(c.hits, c.trials, s.lower, true), 0.025, 1e-9) << c.hits;
    EXPECT_NEAR(tail(c.hits, c.trials, s.upper, false), 0.025, 1e-9) << c.hits;
  }
  const design::Share none = design::binomial_share(0, 20, 0.95), all = design::binomial_share(20, 20, 0.95);
  EXPECT_EQ(none.lower, 0);
  EXPECT_NEAR(none.upper, 1 - std::pow(0.025, 1 / 20.0), 1e-12);
  EXPECT_NEAR(all.lower, std::pow(0.025, 1 / 20.0), 1e-12);
  EXPECT_EQ(all.upper, 1);
  EXPECT_FALSE(geofit::results::given(design::binomial_share(0, 0, 0.95).share));
}

// Trials in clusters: as many effective trials as trials where every cluster has the same share,
// one fewer than the clusters where each is all hits or all misses (v = p (1 - p) / (k - 1)),
// and by hand for {2, 4, 3} of 4 each: p = 3/4, v = 3/2 * 2 / 144, p (1 - p) / v = 9.
TEST(Simulation, ClusteredTrialsCountAsFewer) {
  const design::Share even = design::clustered_share({{19, 20}, {19, 20}, {19, 20}}, 0.95);
  const design::Share plain = design::binomial_share(57, 60, 0.95);
  EXPECT_EQ(even.effective_trials, 60);
  EXPECT_EQ(even.lower, plain.lower);
  EXPECT_EQ(even.upper, plain.upper);
  std::vector<std::array<long, 2>> whole;
  for (int k = 0; k < 21; ++k) whole.push_back({k < 15 ? 9 : 0, 9});
  EXPECT_NEAR(design::clustered_share(whole, 0.95).effective_trials, 20, 1e-9);
  const design::Share mixed = design::clustered_share({{2, 4}, {4, 4}, {3, 4}}, 0.95);
  EXPECT_EQ(mixed.hits, 9);
  EXPECT_EQ(mixed.trials, 12);
  EXPECT_NEAR(mixed.effective_trials, 9, 1e-9);
  const design::Share independent = design::binomial_share(9, 12, 0.95);
  EXPECT_LT(mixed.lower, independent.lower);
  EXPECT_GT(mixed.upper, independent.upper);

  // The stations of a set are its cluster: sets whose stations are all inside or all outside
  // count as one trial each (less one), the variance test and the detection as one a set anyway.
  design::SimulationRequest request;
  request.sets = 21;
  std::vector<design::SimulatedSet> sets(21);
  for (int k = 0; k < 21; ++k) {
    sets[k].dof = 50;
    sets[k].horizontal.assign(9, k < 15 ? 0.5 : 100);
    sets[k].spatial.assign(9, 0.5);
    sets[k].variance_accepted = k % 2, sets[k].detected = k % 3 == 0;
  }
  const design::Simulation s = design::shares(request, sets);
  EXPECT_EQ(s.ellipse_coverage.hits, 15 * 9);
  EXPECT_NEAR(s.ellipse_coverage.effective_trials, 20, 1e-9);
  EXPECT_EQ(s.ellipsoid_coverage.effective_trials, 21 * 9);
  EXPECT_EQ(s.variance_test_accepted.hits, 10);
  EXPECT_EQ(s.variance_test_accepted.effective_trials, 21);
  EXPECT_EQ(s.detected.hits, 7);
}

}  // namespace
