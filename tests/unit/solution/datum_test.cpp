// The datum step: fixed coordinates and inner constraints on small networks whose normal matrix
// is built here from coefficient rows written down from the geometry (directions, distances,
// height differences, zenith angles), compared with independent inversions (Eigen, 80-bit).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "state/failure.h"
#include "state/globals.h"
#include "model/model.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "solution/solution.h"
#include "matrix80.h"

using namespace geofit;

namespace {

// A network: stations (0-based here) and linearised observations in the units of the program
// (corrections in cm, angles in cc, coordinates in m).
struct Network {
  std::vector<long double> X, Y, Z;
  int sets = 0;
  struct Row {
    std::vector<std::pair<int, long double>> coef;  // unknown (0-based; orientations behind) and value
    int set = -1;                                   // orientation unknown of a direction
    long double weight;
    int code, from, to;                             // observation code, stations (0-based)
  };
  std::vector<Row> rows;

  int stations() const { return static_cast<int>(X.size()); }
  static constexpr long double rho = 20000.0L / 3.14159265358979323846L;  // rad/m to cc/cm

  void direction(int i, int j, int set) {
    const long double dx = X[j] - X[i], dy = Y[j] - Y[i], h2 = dx * dx + dy * dy;
    rows.push_back({{{3 * i, -dy / h2 * rho}, {3 * i + 1, dx / h2 * rho}, {3 * j, dy / h2 * rho},
                     {3 * j + 1, -dx / h2 * rho}},
                    set, 1 / 25.0L, 1, i, j});
    sets = std::max(sets, set + 1);
  }
  void distance(int i, int j) {
    const long double dx = X[j] - X[i], dy = Y[j] - Y[i], h = std::sqrt(dx * dx + dy * dy);
    rows.push_back({{{3 * i, -dx / h}, {3 * i + 1, -dy / h}, {3 * j, dx / h}, {3 * j + 1, dy / h}}, -1, 4, 3, i, j});
  }
  void height(int i, int j) { rows.push_back({{{3 * i + 2, -1}, {3 * j + 2, 1}}, -1, 1 / 0.09L, 6, i, j}); }
  void zenith(int i, int j) {
    const long double dx = X[j] - X[i], dy = Y[j] - Y[i], dz = Z[j] - Z[i];
    const long double h = std::sqrt(dx * dx + dy * dy), d2 = h * h + dz * dz;
    const long double ax = dz * dx / (h * d2) * rho, ay = dz * dy / (h * d2) * rho, az = -h / d2 * rho;
    rows.push_back({{{3 * i, -ax}, {3 * i + 1, -ay}, {3 * i + 2, -az}, {3 * j, ax}, {3 * j + 1, ay},
                     {3 * j + 2, az}},
                    -1, 1 / 100.0L, 5, i, j});
  }
};

Network five_stations(long double ox = 0, long double oy = 0, long double oz = 0) {
  Network net;
  const long double c[5][3] = {{1000.000L, 2000.000L, 100.000L}, {1150.250L, 2030.500L, 102.300L},
                               {1120.700L, 2180.100L, 98.700L}, {980.400L, 2150.800L, 105.100L},
                               {1060.300L, 2090.600L, 101.400L}};
  for (const auto& p : c) {
    net.X.push_back(p[0] + ox);
    net.Y.push_back(p[1] + oy);
    net.Z.push_back(p[2] + oz);
  }
  return net;
}

void directions_from(Network& net, int count) {
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < net.stations(); ++j)
      if (j != i) net.direction(i, j, i);
}

// Directions, distances and height differences: defect 4 (translations, rotation).
Network network4(long double ox = 0, long double oy = 0, long double oz = 0) {
  Network net = five_stations(ox, oy, oz);
  directions_from(net, 3);
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {2, 4}}) net.distance(i, j);
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}) net.height(i, j);
  return net;
}

// Directions and zenith angles: defect 5 (translations, rotation, scale).
Network network5() {
  Network net = five_stations();
  directions_from(net, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < net.stations(); ++j)
      if (j != i) net.zenith(i, j);
  return net;
}

// Directions and height differences: the counted defect is 5, but the heights fix the scale of
// E's fifth row; the horizontal scale stays free instead.
Network network_heights() {
  Network net = five_stations();
  directions_from(net, 4);
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}) net.height(i, j);
  return net;
}

// Directions and distances only: no z unknown is observed.
Network network_plane() {
  Network net = five_stations();
  directions_from(net, 3);
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}}) net.distance(i, j);
  return net;
}

// The globals of the stations of a network: counts, coordinates and codes 101, 102, ...
void place_stations(const Network& net) {
  reset_globals();
  n1 = static_cast<int16>(net.stations());
  n2 = static_cast<int16>(3 * n1);
  n2v = packed_size(n2);
  x.assign(n1 + 1, 0);
  y.assign(n1 + 1, 0);
  z.assign(n1 + 1, 0);
  idst.assign(n1 + 1, 0);
  for (int st = 1; st <= n1; ++st) {
    x[st] = net.X[st - 1];
    y[st] = net.Y[st - 1];
    z[st] = net.Z[st - 1];
    idst[st] = static_cast<int16>(100 + st);
  }
}

// The same network with the coefficients of the observation model (cc or cm per cm).
Network with_model_coefficients(const Network& net) {
  place_stations(net);
  Network out = net;
  for (auto& row : out.rows) {
    i = static_cast<int16>(row.from + 1);
    j = static_cast<int16>(row.to + 1);
    r = tho = rhinstr = rhtarget = 0;
    const int xi = 3 * row.from, xj = 3 * row.to;
    switch (row.code) {
      case 1: pardir(); row.coef = {{xi, a[1]}, {xi + 1, a[2]}, {xj, a[3]}, {xj + 1, a[4]}}; break;
      case 3: pardis(); row.coef = {{xi, a[1]}, {xi + 1, a[2]}, {xj, a[3]}, {xj + 1, a[4]}}; break;
      case 5:
        parzen();
        row.coef = {{xi, a[1]}, {xi + 1, a[2]}, {xi + 2, a[3]}, {xj, a[4]}, {xj + 1, a[5]}, {xj + 2, a[6]}};
        break;
      case 6: parhdif(); row.coef = {{xi + 2, a[1]}, {xj + 2, a[2]}}; break;
    }
  }
  return out;
}

// Normal equations of the coordinate unknowns, orientations eliminated, and a right-hand side
// from fixed pseudo-random misclosures.
struct Normal {
  MatL N;
  VecL u;
};

Normal normal_equations(const Network& net) {
  const int n2c = 3 * net.stations(), total = n2c + net.sets;
  MatL A = MatL::Zero(static_cast<long>(net.rows.size()), total);
  VecL w(static_cast<long>(net.rows.size())), l(static_cast<long>(net.rows.size()));
  for (size_t o = 0; o < net.rows.size(); ++o) {
    for (auto [q, v] : net.rows[o].coef) A(static_cast<long>(o), q) = v;
    if (net.rows[o].set >= 0) A(static_cast<long>(o), n2c + net.rows[o].set) = -1;
    w(static_cast<long>(o)) = net.rows[o].weight;
    l(static_cast<long>(o)) = 3 * std::sin(1.7L * static_cast<long double>(o) + 0.3L);
  }
  const MatL full = A.transpose() * w.asDiagonal() * A;
  const VecL rhs = A.transpose() * w.asDiagonal() * l;
  const MatL ooi = full.bottomRightCorner(net.sets, net.sets).inverse();
  const MatL co = full.topRightCorner(n2c, net.sets);
  return {full.topLeftCorner(n2c, n2c) - co * ooi * co.transpose(), rhs.head(n2c) - co * ooi * rhs.tail(net.sets)};
}

// Dimension of the null space of a symmetric matrix.
int null_dimension(const MatL& N) {
  Eigen::SelfAdjointEigenSolver<MatL> es(N);
  const long double top = es.eigenvalues().cwiseAbs().maxCoeff();
  return static_cast<int>((es.eigenvalues().array().abs() <= 1e-12L * top).count());
}

// The pseudo-inverse of a symmetric matrix from its eigen decomposition.
MatL pseudo_inverse(const MatL& N) {
  Eigen::SelfAdjointEigenSolver<MatL> es(N);
  const long double top = es.eigenvalues().cwiseAbs().maxCoeff();
  VecL inv = es.eigenvalues();
  for (long k = 0; k < inv.size(); ++k) inv(k) = std::fabs(inv(k)) <= 1e-12L * top ? 0 : 1 / inv(k);
  return es.eigenvectors() * inv.asDiagonal() * es.eigenvectors().transpose();
}

constexpr int sentinels = 7;
long double sentinel(int k) { return 1234.5L + k; }

// The globals as the run driver leaves them, with sentinel values parked behind n2v.
void load(const Network& net, const Normal& ne, int16 defect) {
  place_stations(net);
  n.assign(n2v + 1 + sentinels, 0);
  for (long p = 1; p <= n2; ++p)
    for (long q = 1; q <= p; ++q) n[idx(p, q)] = ne.N(p - 1, q - 1);
  for (int k = 1; k <= sentinels; ++k) n[n2v + k] = sentinel(k);
  u.assign(n2 + 1, 0);
  for (long p = 1; p <= n2; ++p) u[p] = ne.u(p - 1);
  xs.assign(n2 + 1, 0);
  iflag = defect;
}

MatL unpacked_q() {
  MatL q(n2, n2);
  for (long p = 1; p <= n2; ++p)
    for (long r = 1; r <= n2; ++r) q(p - 1, r - 1) = n[idx(p, r)];
  return q;
}

VecL solution() {
  VecL v(n2);
  for (long p = 1; p <= n2; ++p) v(p - 1) = xs[p];
  return v;
}

void expect_sentinels() {
  for (int k = 1; k <= sentinels; ++k) EXPECT_EQ(n[n2v + k], sentinel(k)) << "behind n2v, " << k;
}

TEST(DatumNetworks, TestNetworksHaveTheirDefects) {
  EXPECT_EQ(null_dimension(normal_equations(network4()).N), 4);
  EXPECT_EQ(null_dimension(normal_equations(network5()).N), 5);
  EXPECT_EQ(null_dimension(normal_equations(network_heights()).N), 5);
  EXPECT_EQ(null_dimension(normal_equations(network_plane()).N), 3 + 5);  // every z free
}

// ---------------------------------------------------------------- fixed coordinates

struct FixedCase {
  const char* name;
  std::vector<int16> nfs;  // in the order of entry
};

class FixedCoordinates : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedCoordinates, InverseOnTheFreeUnknownsAndExactZerosElsewhere) {
  con::open_script("");
  const Normal ne = normal_equations(network4());
  load(network4(), ne, 4);
  kct = static_cast<int16>(GetParam().nfs.size());
  for (int c = 0; c < kct; ++c) nfs[c + 1] = GetParam().nfs[c];
  fix_solution();
  EXPECT_EQ(m, n2 - kct);
  std::vector<bool> fixed(n2 + 1, false);
  for (int16 f : GetParam().nfs) fixed[f] = true;
  std::vector<int> free;
  for (int p = 1; p <= n2; ++p)
    if (!fixed[p]) free.push_back(p);
  MatL reduced(free.size(), free.size());
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = 0; b < free.size(); ++b) reduced(a, b) = ne.N(free[a] - 1, free[b] - 1);
  const MatL inverse = reduced.inverse();
  const long double scale = max_abs(inverse);
  for (long p = 1; p <= n2; ++p)
    for (long q = 1; q <= p; ++q) {
      if (fixed[p] || fixed[q]) {
        EXPECT_EQ(n[idx(p, q)], 0.0L) << p << "," << q;
      } else {
        const long a = std::find(free.begin(), free.end(), p) - free.begin();
        const long b = std::find(free.begin(), free.end(), q) - free.begin();
        EXPECT_NEAR(n[idx(p, q)], inverse(a, b), 1e-13L * scale) << p << "," << q;
      }
    }
  expect_sentinels();
}

INSTANTIATE_TEST_SUITE_P(
    Datum, FixedCoordinates,
    ::testing::Values(FixedCase{"OnePointXYZAndOneX", {1, 2, 3, 7}},
                      FixedCase{"EnteredOutOfOrder", {10, 11, 12, 4}},           // station 4 XYZ, station 2 X
                      FixedCase{"OverDetermined", {13, 14, 15, 1, 3, 8, 6}},   // more than the defect
                      FixedCase{"LastStationAndFirst", {13, 14, 15, 2}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DatumFixed, ThroughTheDialogs) {
  const Normal ne = normal_equations(network4());
  load(network4(), ne, 4);
  con::open_script("1\n103\n7\n101\n1\n0\n");  // station 3 XYZ, station 1 X
  constr3();
  EXPECT_EQ(icon, 1);
  EXPECT_EQ(kct, 4);
  EXPECT_EQ(total_number_of_fix_points, 2);
  MatL reduced = ne.N;
  const int keep[11] = {2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15};  // 1-based free unknowns
  MatL r(11, 11);
  for (int a = 0; a < 11; ++a)
    for (int b = 0; b < 11; ++b) r(a, b) = ne.N(keep[a] - 1, keep[b] - 1);
  const MatL inverse = r.inverse();
  for (int a = 0; a < 11; ++a)
    for (int b = 0; b < 11; ++b) EXPECT_NEAR(n[idx(keep[a], keep[b])], inverse(a, b), 1e-13L * max_abs(inverse));
  for (int p = 1; p <= n2; ++p)
    for (int f : {1, 7, 8, 9}) EXPECT_EQ(n[idx(p, f)], 0.0L);
  // The working box of the elimination is on the screen, the labels stay on row 4.
  EXPECT_NE(con::row_text(12).find(".....WORKING......"), std::string::npos);
  EXPECT_EQ(con::row_text(4).substr(17, 11), "103xyz101x ");
}

TEST(DatumFixed, AFrameThatLeavesADefectEndsTheAdjustment) {
  struct Case {
    const char* name;
    Network net;
    std::vector<int16> nfs;
  } cases[] = {
      {"one point X,Y: rotation and height remain", network4(), {1, 2}},
      {"one point X,Y in a plane network", network_plane(), {1, 2}},
      {"no fixed point", network4(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con::open_script("");
    load(c.net, normal_equations(c.net), 4);
    kct = static_cast<int16>(c.nfs.size());
    for (int f = 0; f < kct; ++f) nfs[f + 1] = c.nfs[f];
    try {
      fix_solution();
      FAIL() << "no Failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message, "The normal equations are singular: the datum defect is not removed");
      EXPECT_LE(failure.message.size(), 70u);
    }
  }
}

// ---------------------------------------------------------------- inner constraints

struct InnerResult {
  MatL N, Q;
  VecL u, xs;
  Network net;
};

InnerResult solve_free(const Network& net, int16 defect) {
  con::open_script("2\n");
  const Normal ne = normal_equations(net);
  load(net, ne, defect);
  constr3();
  return {ne.N, unpacked_q(), ne.u, solution(), net};
}

// The datum conditions E v for the columns of a matrix, each relative to the sum of the
// magnitudes of its terms.
long double worst_condition(const Network& net, const MatL& v, int d) {
  long double worst = 0;
  for (long col = 0; col < v.cols(); ++col) {
    long double sum[5] = {}, mag[5] = {};
    for (int i = 0; i < net.stations(); ++i) {
      const long double vx = v(3 * i, col), vy = v(3 * i + 1, col), vz = v(3 * i + 2, col);
      const long double terms[5][3] = {{vx, 0, 0}, {0, vy, 0}, {0, 0, vz}, {net.Y[i] * vx, -net.X[i] * vy, 0},
                                       {net.X[i] * vx, net.Y[i] * vy, net.Z[i] * vz}};
      for (int r = 0; r < d; ++r)
        for (long double t : terms[r]) {
          sum[r] += t;
          mag[r] += std::fabs(t);
        }
    }
    for (int r = 0; r < d; ++r) worst = std::max(worst, std::fabs(sum[r]) / mag[r]);
  }
  return worst;
}

struct InnerCase {
  const char* name;
  Network (*build)();
  int16 defect;
};

class InnerConstraints : public ::testing::TestWithParam<InnerCase> {};

TEST_P(InnerConstraints, PseudoInverseAndMinimumNormSolution) {
  const int16 d = GetParam().defect;
  const InnerResult r = solve_free(GetParam().build(), d);
  EXPECT_EQ(icon, 2);
  EXPECT_EQ(kct, d);
  EXPECT_EQ(iflag, d);
  expect_sentinels();
  // Translation, rotation (and scale) sums of every column of Q and of xs vanish, to the
  // precision that chol's double-precision square root leaves (1e-16 times the condition of
  // N + E^T E); a wrong E^T S E term would leave sums of the order of the terms.
  EXPECT_LT(worst_condition(r.net, r.Q, d), 1e-11L);
  EXPECT_LT(worst_condition(r.net, r.xs, d), 1e-11L);
  // Penrose conditions of a symmetric pseudo-inverse.
  const long double q = max_abs(r.Q), nmax = max_abs(r.N);
  EXPECT_LT(max_abs(r.Q * r.N * r.Q - r.Q), 1e-12L * q);
  EXPECT_LT(max_abs(r.N * r.Q * r.N - r.N), 1e-12L * nmax);
  // The minimum-norm least-squares solution and the pseudo-inverse of an independent method.
  const MatL pinv = pseudo_inverse(r.N);
  EXPECT_LT(max_abs(r.Q - pinv), 1e-12L * max_abs(pinv));
  const VecL xmin = pinv * r.u;
  EXPECT_LT(max_abs(r.xs - xmin), 1e-12L * max_abs(xmin));
  // The screen of the free network.
  EXPECT_EQ(con::row_text(3).substr(36, 32), "Inner Constraints (free network)");
  EXPECT_EQ(con::cell(37, 3).fg, con::light_grey);
  EXPECT_NE(con::row_text(12).find(".....WORKING......"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Datum, InnerConstraints,
                         ::testing::Values(InnerCase{"DefectFour", [] { return network4(); }, 4},
                                           InnerCase{"DefectFive", network5, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DatumInner, CoefficientsOfTheObservationModelFitTheirDatum) {
  // The model's coefficients carry its double-precision functions; their null vectors must still
  // pass the check of E against N, and the solution stay the pseudo-inverse.
  for (auto [net, d] : {std::pair{network4(500000, 5000000, 0), int16{4}}, {network5(), int16{5}}}) {
    SCOPED_TRACE(d);
    const InnerResult r = solve_free(with_model_coefficients(net), d);
    EXPECT_EQ(kct, d);
    EXPECT_LT(max_abs(r.Q - pseudo_inverse(r.N)), 1e-12L * max_abs(r.Q));
  }
}

TEST(DatumInner, MapGridCoordinatesGiveTheSameSolution) {
  const InnerResult local = solve_free(network4(), 4);
  const InnerResult grid = solve_free(network4(500000, 5000000, 0), 4);
  EXPECT_LT(max_abs(grid.Q - local.Q), 1e-9L * max_abs(local.Q));
  EXPECT_LT(max_abs(grid.xs - local.xs), 1e-9L * max_abs(local.xs));
}

// Every weight scaled by one factor (every m.s.e. by its inverse root): the free network keeps
// its solution and Q scales by the inverse of the factor. N + E^T E is not scale-invariant: at
// the extreme factors its inversion fails the relative pivot test unless E is scaled to N.
TEST(DatumInner, ExtremeScalesOfTheWeightsGiveTheSameFreeNetwork) {
  for (const InnerCase& c : {InnerCase{"four", [] { return network4(); }, 4}, InnerCase{"five", network5, 5}}) {
    const auto build = c.build;
    const int16 d = c.defect;
    const InnerResult unit = solve_free(build(), d);
    for (long double f : {1e-8L, 1e-10L, 1e-14L, 1e10L, 1e14L}) {
      SCOPED_TRACE(testing::Message() << "defect " << d << ", weights x " << static_cast<double>(f));
      Network net = build();
      for (auto& row : net.rows) row.weight *= f;
      const InnerResult scaled = solve_free(net, d);
      EXPECT_EQ(kct, d);
      EXPECT_LT(max_abs(scaled.Q * f - unit.Q), 1e-9L * max_abs(unit.Q));
      EXPECT_LT(max_abs(scaled.xs - unit.xs), 1e-9L * max_abs(unit.xs));
      expect_sentinels();
    }
  }
}

// A station 1000 km from three others 1 km apart (found by fuzzing): the rotation row of E is 1e11
// times the size of the translation rows and of N, and N + E^T E loses the small cofactors of
// that station (C(x, x) came out 9 % off; weighted to the size of N with the trace, the
// translations were lost instead and every variance of x was negative). Weighted row by row, Q
// is the pseudo-inverse, its smallest diagonal element too.
TEST(DatumInner, AStationFarFromTheOthersGivesThePseudoInverse) {
  Network net;
  net.X = {0, 1000, 0, 1000};
  net.Y = {1000000, 1000, 0, 0};
  net.Z = {0, 0, 0, 0};
  for (auto [i, j, set] : {std::tuple{0, 2, 0}, {0, 3, 0}, {1, 2, 1}, {1, 3, 1}, {2, 0, 2}, {2, 1, 2}, {2, 3, 2}})
    net.direction(i, j, set);
  for (auto [i, j] : {std::pair{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}) net.distance(i, j);
  for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}}) net.height(i, j);
  const InnerResult r = solve_free(net, 4);
  const MatL pinv = pseudo_inverse(r.N);
  EXPECT_LT(max_abs(r.Q - pinv), 1e-9L * max_abs(pinv));
  for (long p = 0; p < r.Q.rows(); ++p) EXPECT_NEAR(static_cast<double>(r.Q(p, p) / pinv(p, p)), 1.0, 1e-6) << p;
}

TEST(DatumInner, DefectLargerThanCountedEndsTheAdjustment) {
  // A plane network: E holds the z translation only, every other z stays free.
  try {
    solve_free(network_plane(), 4);
    FAIL() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message, "The normal equations are singular: the datum defect is not removed");
  }
}

TEST(DatumInner, OneStationEndsTheAdjustment) {
  reset_globals();
  n1 = 1;
  n2 = 3;
  n2v = 6;
  n.assign(n2v + 1, 1);  // no room for the head that E E^T would borrow
  x = y = z = u = xs = {0, 10};
  iflag = 4;
  con::open_script("2\n");
  try {
    constr3();
    FAIL() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message, "The inner constraints are singular: too few distinct stations");
  }
}

TEST(DatumInner, ScaleFixedByHeightsIsRefusedAndTheDialogShownAgain) {
  const Network net = network_heights();
  const Normal ne = normal_equations(net);
  load(net, ne, 5);
  const std::vector<real> before(n.begin(), n.end());
  con::open_script("2\nk");
  try {
    constr3();
    FAIL() << "constr3 returned";
  } catch (const con::RunEnd&) {
  }
  const std::string& frames = con::script_frames();
  EXPECT_NE(frames.find("Inner Constraints (free network)"), std::string::npos);
  EXPECT_NE(frames.find("   Inner constraints do not fit the datum"), std::string::npos);
  EXPECT_NE(frames.find("         defect of this network."), std::string::npos);
  // n untouched, the defect as counted, the title gone, the dialog waiting for a new option.
  for (size_t k = 0; k < n.size(); ++k) EXPECT_EQ(n[k], before[k]) << k;
  EXPECT_EQ(iflag, 5);
  EXPECT_EQ(kct, 0);
  EXPECT_EQ(con::row_text(3).substr(36, 32), std::string(32, ' '));
  EXPECT_EQ(con::cell(37, 3).bg, con::black);
  EXPECT_NE(con::row_text(12).find("SELECT AN OPTION"), std::string::npos);
  EXPECT_EQ(con::cursor_col(), 51);
  EXPECT_EQ(con::cursor_row(), 18);
}

TEST(DatumInner, FlatNetworkWithHeightsKeepsItsFreeNetwork) {
  // All heights equal: the 3-D scale about the centroid is the free horizontal scale.
  Network net = network_heights();
  for (auto& h : net.Z) h = 100;
  const InnerResult r = solve_free(net, 5);
  EXPECT_EQ(kct, 5);
  EXPECT_LT(max_abs(r.Q - pseudo_inverse(r.N)), 1e-12L * max_abs(r.Q));
}

// ---------------------------------------------------------------- round-off bounds

// Every element of Q lies within the bound cofactor_roundoff gives it from the exact matrix (an
// 80-bit inversion by Eigen, whose own error is some 2^11 times below that of chol's
// double-precision square roots, or a closed form), and the bound of every cofactor that is not
// 0 lies far below it, so that no figure but round-off is shown as 0.
void expect_within_bounds(const MatL& exact) {
  roundoff_bounds();
  ASSERT_EQ(qerr.size(), static_cast<size_t>(n2 + 1));
  for (long p = 1; p <= n2; ++p) {
    for (long q = 1; q <= p; ++q)
      EXPECT_LE(std::fabs(n[idx(p, q)] - exact(p - 1, q - 1)), cofactor_roundoff(p, q)) << p << "," << q;
    if (exact(p - 1, p - 1) != 0) {
      EXPECT_LT(qerr[p], 1e-9L * exact(p - 1, p - 1)) << p;
    }
  }
}

TEST(DatumRoundoff, FreeNetworksWithinTheirBounds) {
  for (const auto& [net, d] : {std::pair{network4(), int16{4}}, {network5(), int16{5}}}) {
    const InnerResult r = solve_free(net, d);
    expect_within_bounds(pseudo_inverse(r.N));
  }
}

// Two stations 206 m apart with one height difference (m.s.e. 0.3 cm): N = w a a^T for
// a = (0, 0, -1, 0, 0, 1), Q = a a^T / (w |a|^4), exactly 0 for every x and y, which only the
// datum determines; the arithmetic leaves some 1e-14 there.
TEST(DatumRoundoff, CoordinatesOnlyTheDatumDeterminesWithinTheirBounds) {
  Network net;
  net.X = {1000, 1200};
  net.Y = {2000, 2050};
  net.Z = {50, 50};
  net.height(0, 1);
  solve_free(net, 5);
  MatL exact = MatL::Zero(6, 6);
  exact(2, 2) = exact(5, 5) = 0.09L / 4;
  exact(2, 5) = exact(5, 2) = -0.09L / 4;
  expect_within_bounds(exact);
  long double residue = 0;
  for (long p : {1, 2, 4, 5}) residue = std::max(residue, std::fabs(n[idx(p, p)]));
  EXPECT_GT(residue, 0.0L);  // the case is one of round-off, not of exact zeros
}

// With fixed coordinates the bound is formed from the current Q, also after a constraint update
// (a horizontal distance between stations 2 and 3), whose exact result is formed here from the
// exact inverse.
TEST(DatumRoundoff, FixedCoordinatesWithinTheirBoundsAlsoAfterAConstraint) {
  con::open_script("");
  const Normal ne = normal_equations(network4());
  load(network4(), ne, 4);
  kct = 4;
  const int16 fixed[4] = {1, 2, 3, 7};
  for (int c = 0; c < kct; ++c) nfs[c + 1] = fixed[c];
  fix_solution();
  MatL exact = MatL::Zero(n2, n2);
  std::vector<int> free;
  for (int p = 1; p <= n2; ++p)
    if (std::find(fixed, fixed + 4, p) == fixed + 4) free.push_back(p);
  MatL reduced(free.size(), free.size());
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = 0; b < free.size(); ++b) reduced(a, b) = ne.N(free[a] - 1, free[b] - 1);
  const MatL inverse = reduced.inverse();
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = 0; b < free.size(); ++b) exact(free[a] - 1, free[b] - 1) = inverse(a, b);
  expect_within_bounds(exact);

  const long double dx = x[3] - x[2], dy = y[3] - y[2], length = std::hypot(dx, dy);
  Constraint c;
  c.nh = 4;
  const long double coef[4] = {-dx / length, -dy / length, dx / length, dy / length};
  const int16 unknown[4] = {4, 5, 7, 8};
  VecL h = VecL::Zero(n2);
  for (int k = 0; k < 4; ++k) {
    c.h[k + 1] = coef[k];
    c.icor[k + 1] = unknown[k];
    h(unknown[k] - 1) = coef[k];
  }
  real d = 0;
  for (int k = 1; k <= 4; ++k)
    for (int t = 1; t <= 4; ++t) d += c.h[k] * c.h[t] * n[idx(c.icor[k], c.icor[t])];
  constraint_update(c, 0, d);
  const VecL g = exact * h;
  expect_within_bounds(exact - g * g.transpose() / h.dot(g));
}

// ---------------------------------------------------------------- kernels

TEST(DatumKernels, SmallMatrixInvertedInTheHeadOfN) {
  reset_globals();
  n.assign(40, 0);
  for (size_t k = 0; k < n.size(); ++k) n[k] = 0.1L * static_cast<long double>(k) - 1.7L;
  const std::vector<real> before(n.begin(), n.end());
  // A = B B^T + I of order 5, B(r, t) = r - 2t + 1.
  MatL B(5, 5), A;
  for (int rr = 0; rr < 5; ++rr)
    for (int t = 0; t < 5; ++t) B(rr, t) = rr - 2 * t + 1;
  A = B * B.transpose() + MatL::Identity(5, 5);
  real e_et[16] = {};
  for (int rr = 1; rr <= 5; ++rr)
    for (int t = 1; t <= rr; ++t) e_et[idx(rr, t)] = A(rr - 1, t - 1);
  invert_in_head(e_et, 5);
  EXPECT_EQ(std::vector<real>(n.begin(), n.end()), before);  // bit for bit
  MatL inv(5, 5);
  for (int rr = 1; rr <= 5; ++rr)
    for (int t = 1; t <= 5; ++t) inv(rr - 1, t - 1) = e_et[idx(rr, t)];
  EXPECT_LT(max_abs(A * inv - MatL::Identity(5, 5)), 1e-14L);

  real singular[16] = {0, 1, 1, 1};  // [[1, 1], [1, 1]]
  try {
    invert_in_head(singular, 2);
    FAIL() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_LE(failure.message.size(), 70u);
  }
  EXPECT_EQ(std::vector<real>(n.begin(), n.end()), before);
}

TEST(DatumKernels, EtSEAgainstTheExplicitBasis) {
  const Network net = five_stations();
  const int ns = net.stations(), unknowns = 3 * ns;
  std::vector<real> xr(ns + 1), yr(ns + 1), zr(ns + 1);
  for (int st = 1; st <= ns; ++st) {
    xr[st] = net.X[st - 1] - 1000;
    yr[st] = net.Y[st - 1] - 2000;
    zr[st] = net.Z[st - 1] - 100;
  }
  for (int16 d : {4, 5}) {
    SCOPED_TRACE(d);
    // The rows of E written out from their definitions.
    MatL E = MatL::Zero(d, unknowns);
    for (int st = 1; st <= ns; ++st) {
      const int c = 3 * (st - 1);
      E(0, c) = E(1, c + 1) = E(2, c + 2) = 1;
      E(3, c) = yr[st];
      E(3, c + 1) = -xr[st];
      if (d == 5) {
        E(4, c) = xr[st];
        E(4, c + 1) = yr[st];
        E(4, c + 2) = zr[st];
      }
    }
    MatL S(d, d);
    for (int rr = 0; rr < d; ++rr)
      for (int t = 0; t < d; ++t) S(rr, t) = 1.0L / (1 + rr + t) + (rr == t ? 1 : 0);  // Hilbert + I
    for (bool unit : {true, false}) {
      const MatL s_used = unit ? MatL(MatL::Identity(d, d)) : S;
      real s[16] = {};
      for (int rr = 1; rr <= d; ++rr)
        for (int t = 1; t <= rr; ++t) s[idx(rr, t)] = s_used(rr - 1, t - 1);
      // Added to and subtracted from a matrix in place: A + E^T S E, then back to A.
      std::vector<Real10> out(packed_size(unknowns) + 2, -99);
      for (long p = 1; p <= unknowns; ++p)
        for (long q = 1; q <= p; ++q) out[idx(p, q)] = 0.25L * (p - 2 * q);
      const std::vector<real> a(out.begin(), out.end());
      const MatL expected = E.transpose() * s_used * E;
      form_et_s_e(out.data(), s, d, unknowns, xr.data(), yr.data(), zr.data(), +1);
      for (long p = 1; p <= unknowns; ++p)
        for (long q = 1; q <= p; ++q)
          EXPECT_NEAR(out[idx(p, q)] - a[idx(p, q)], expected(p - 1, q - 1), 1e-15L * max_abs(expected))
              << p << "," << q;
      form_et_s_e(out.data(), s, d, unknowns, xr.data(), yr.data(), zr.data(), -1);
      for (long p = 1; p <= unknowns; ++p)
        for (long q = 1; q <= p; ++q)
          EXPECT_NEAR(out[idx(p, q)], a[idx(p, q)], 1e-15L * max_abs(expected)) << p << "," << q;
      EXPECT_EQ(out[0], -99);
      EXPECT_EQ(out.back(), -99);
    }
  }
}

// N with the rows of E in its null space: the projector I - E^T (E E^T)^-1 E, on a network small
// enough for one block of columns and on one of many blocks. A term lost or misplaced in any row
// or block leaves N e_r far from zero.
TEST(DatumKernels, NullVectorsOfNFoundInEveryRowAndBlock) {
  for (int ns : {5, 80}) {
    SCOPED_TRACE(ns);
    const int unknowns = 3 * ns;
    std::vector<real> xr(ns + 1), yr(ns + 1), zr(ns + 1);
    for (int st = 1; st <= ns; ++st) {
      xr[st] = 400 * std::sin(1.3L * st);
      yr[st] = 300 * std::cos(0.7L * st);
      zr[st] = 20 * std::sin(2.9L * st);
    }
    MatL E5 = MatL::Zero(5, unknowns);
    for (int st = 1; st <= ns; ++st) {
      const int c = 3 * (st - 1);
      E5(0, c) = E5(1, c + 1) = E5(2, c + 2) = 1;
      E5(3, c) = yr[st];
      E5(3, c + 1) = -xr[st];
      E5(4, c) = xr[st];
      E5(4, c + 1) = yr[st];
      E5(4, c + 2) = zr[st];
    }
    const MatL E4 = E5.topRows(4);
    const auto projector = [&](const MatL& E) {
      return MatL(MatL::Identity(unknowns, unknowns) - E.transpose() * (E * E.transpose()).inverse() * E);
    };
    const auto fits = [&](const MatL& N, int16 d) {
      n.assign(packed_size(unknowns) + 1, 0);
      for (long p = 1; p <= unknowns; ++p)
        for (long q = 1; q <= p; ++q) n[idx(p, q)] = N(p - 1, q - 1);
      return datum_fits(d, unknowns, xr.data(), yr.data(), zr.data());
    };
    EXPECT_TRUE(fits(projector(E4), 4));
    EXPECT_FALSE(fits(projector(E4), 5));  // the scale is fixed
    EXPECT_TRUE(fits(projector(E5), 5));
    EXPECT_TRUE(fits(projector(E5), 4));
    // A stray coefficient between x of the first station and x of the last: the x translation
    // is no longer a null vector.
    MatL N = projector(E5);
    N(0, unknowns - 3) += 1e-6L;
    N(unknowns - 3, 0) += 1e-6L;
    EXPECT_FALSE(fits(N, 4));
  }
}

}  // namespace
