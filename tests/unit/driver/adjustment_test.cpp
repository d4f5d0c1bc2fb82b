// The first adjustment against an independent least-squares solution: the design matrix with the
// orientation unknowns kept, linearised here from the files, solved by QR (fixed coordinates) or
// as the minimum-norm solution from its SVD (free network); the textbook networks with their
// published results; a noise-free network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "in_process.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "fixture.h"
#include "matrix80.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

const long double PI = 3.14159265358979323846264338327950288L;
const long double CC = 2000000.0L / PI;  // cc per radian
const long double RHO = CC / 100;        // cc per cm for a derivative in rad/m

long double azimuth(long double dx, long double dy) {
  long double t = std::atan2(dx, dy);
  return t < 0 ? t + 2 * PI : t;
}
long double fold(long double cc) {  // an angular misclosure into (-200, 200] grads
  while (cc > 2000000) cc -= 4000000;
  while (cc <= -2000000) cc += 4000000;
  return cc;
}

// The project read and linearised independently of the program.
struct Independent {
  std::map<int, int> index;  // code -> 0-based station
  std::vector<long double> X, Y, Z;
  std::map<int, int> set_ordinal;  // set number -> 0-based orientation
  MatL A;
  VecL r, w;
  int n2 = 0, nd = 0;

  Independent(const std::string& cor, const std::string& obn) {
    std::ifstream c(cor);
    int code;
    long double px, py, pz;
    while (c >> code >> px >> py >> pz) {
      index[code] = static_cast<int>(X.size());
      X.push_back(px), Y.push_back(py), Z.push_back(pz);
    }
    n2 = 3 * static_cast<int>(X.size());
    struct Obs {
      int from, to, third, code;
      long double value, mse, hi, ht;
    };
    std::vector<Obs> obs;
    std::ifstream o(obn);
    Obs ob;
    while (o >> ob.from >> ob.to >> ob.third >> ob.value >> ob.mse >> ob.code >> ob.hi >> ob.ht) {
      obs.push_back(ob);
      if (ob.code == 1 && !set_ordinal.count(ob.third)) set_ordinal[ob.third] = nd++;
    }
    A = MatL::Zero(obs.size(), n2 + nd);
    r = VecL::Zero(obs.size());
    w = VecL::Zero(obs.size());
    std::map<int, long double> orientation;  // radians, from the first direction of each set
    for (size_t t = 0; t < obs.size(); ++t) {
      const Obs& e = obs[t];
      int i = index.at(e.from), j = index.at(e.to);
      long double dx = X[j] - X[i], dy = Y[j] - Y[i], dz = Z[j] - Z[i];
      long double h2 = dx * dx + dy * dy, h = std::sqrt(h2);
      auto horizontal = [&](int p, int q, long double sign) {  // sign * azimuth(p, q) derivatives
        long double ex = X[q] - X[p], ey = Y[q] - Y[p], s2 = ex * ex + ey * ey;
        A(t, 3 * p) += sign * -ey / s2 * RHO;
        A(t, 3 * p + 1) += sign * ex / s2 * RHO;
        A(t, 3 * q) += sign * ey / s2 * RHO;
        A(t, 3 * q + 1) += sign * -ex / s2 * RHO;
      };
      w(t) = 1 / (e.mse * e.mse);
      switch (e.code) {
        case 1: {
          long double obs_rad = e.value * PI / 200;
          if (!orientation.count(e.third)) orientation[e.third] = azimuth(dx, dy) - obs_rad;
          r(t) = fold((obs_rad - (azimuth(dx, dy) - orientation[e.third])) * CC);
          horizontal(i, j, 1);
          A(t, n2 + set_ordinal[e.third]) = -1;
          break;
        }
        case 2: {
          int k = index.at(e.third);
          long double computed = azimuth(X[k] - X[i], Y[k] - Y[i]) - azimuth(dx, dy);
          r(t) = fold((e.value * PI / 200 - computed) * CC);
          horizontal(i, k, 1);
          horizontal(i, j, -1);
          break;
        }
        case 3:
          r(t) = (e.value - h) * 100;
          A(t, 3 * i) = -dx / h, A(t, 3 * i + 1) = -dy / h, A(t, 3 * j) = dx / h, A(t, 3 * j + 1) = dy / h;
          break;
        case 4: {
          long double d = std::sqrt(h2 + dz * dz);
          r(t) = (e.value - d) * 100;
          A(t, 3 * i) = -dx / d, A(t, 3 * i + 1) = -dy / d, A(t, 3 * i + 2) = -dz / d;
          A(t, 3 * j) = dx / d, A(t, 3 * j + 1) = dy / d, A(t, 3 * j + 2) = dz / d;
          break;
        }
        case 5: {
          long double dzi = (Z[j] + e.ht) - (Z[i] + e.hi), s2 = h2 + dzi * dzi;
          r(t) = (e.value * PI / 200 - std::atan2(h, dzi)) * CC;
          long double ax = dzi * dx / (h * s2) * RHO, ay = dzi * dy / (h * s2) * RHO, az = -h / s2 * RHO;
          A(t, 3 * i) = -ax, A(t, 3 * i + 1) = -ay, A(t, 3 * i + 2) = -az;
          A(t, 3 * j) = ax, A(t, 3 * j + 1) = ay, A(t, 3 * j + 2) = az;
          break;
        }
        case 6:
          r(t) = (e.value - dz) * 100;
          A(t, 3 * i + 2) = -1, A(t, 3 * j + 2) = 1;
          break;
      }
    }
  }

  struct Solution {
    VecL xs;     // coordinate corrections, cm
    VecL v;      // errors, observed minus adjusted
    long double f;
    int ndf;
  };

  // Weighted least squares with the given coordinate unknowns (0-based) held at zero.
  Solution fixed(const std::vector<int>& held) const {
    std::vector<int> free;
    for (int c = 0; c < A.cols(); ++c)
      if (std::find(held.begin(), held.end(), c) == held.end()) free.push_back(c);
    MatL Af(A.rows(), free.size());
    for (size_t c = 0; c < free.size(); ++c) Af.col(c) = A.col(free[c]);
    VecL sw = w.cwiseSqrt();
    VecL xf = (sw.asDiagonal() * Af).colPivHouseholderQr().solve(sw.asDiagonal() * r);
    VecL full = VecL::Zero(A.cols());
    for (size_t c = 0; c < free.size(); ++c) full(free[c]) = xf(c);
    return finish(full, static_cast<int>(free.size()));
  }

  // Minimum-norm coordinate corrections among all least-squares solutions.
  Solution minimum_norm() const {
    VecL sw = w.cwiseSqrt();
    MatL B = sw.asDiagonal() * A;
    Eigen::JacobiSVD<MatL> svd(B, Eigen::ComputeFullV);
    const auto& sv = svd.singularValues();
    int rank = 0;
    for (int c = 0; c < sv.size(); ++c) rank += sv(c) > 1e-12L * sv(0);
    VecL x0 = VecL::Zero(A.cols());
    VecL rhs = sw.asDiagonal() * r;
    MatL U = B * svd.matrixV().leftCols(rank);  // = U_r * S_r
    for (int c = 0; c < rank; ++c) x0 += svd.matrixV().col(c) * (U.col(c).dot(rhs) / (sv(c) * sv(c)));
    // Remove from the coordinates their part along the datum transformations (null space).
    MatL G = svd.matrixV().rightCols(A.cols() - rank).topRows(n2);
    VecL xs0 = x0.head(n2);
    VecL t = (G.transpose() * G).ldlt().solve(G.transpose() * xs0);
    VecL full = x0 - svd.matrixV().rightCols(A.cols() - rank) * t;
    return finish(full, rank);
  }

  Solution finish(const VecL& full, int rank) const {
    VecL v = r - A * full;
    long double f = 0;
    for (int t = 0; t < v.size(); ++t) f += w(t) * v(t) * v(t);
    return {full.head(n2), v, f, static_cast<int>(A.rows()) - rank};
  }
};

// Values printed in the "error" column of section 1.2, in file order.
std::vector<double> printed_errors(const std::string& report) {
  std::vector<double> out;
  size_t at = report.find(" 1.2 ADJUSTED DATA:");
  size_t end = report.find(" 1.3 A-POSTERIORI ERRORS:");
  std::istringstream lines(report.substr(at, end - at));
  std::string line;
  while (std::getline(lines, line)) {
    int t, from, to, third, code;
    double observed, mse, error, adjusted;
    if (std::sscanf(line.c_str(), "%d %d %d %d %lf %lf %lf %lf %d", &t, &from, &to, &third, &observed, &mse, &error,
                    &adjusted, &code) == 9)
      out.push_back(error);
  }
  return out;
}

struct AdjustmentTest : ::testing::Test {
  TempDir dir;
  void TearDown() override { clean_up(true); }
};

void copy_project(const TempDir& dir, const std::string& source_stem, const std::string& name) {
  for (const char* ext : {".cor", ".obn"}) dir.write(name + ext, read_fixture(source_stem + ext));
}

// The program's solution and report agree with the independent solution.
void expect_agreement(const Independent::Solution& ind, const TempDir& dir, const std::string& name) {
  for (int p = 1; p <= n2; ++p) EXPECT_NEAR(static_cast<double>(xs[p]), static_cast<double>(ind.xs(p - 1)), 1e-6) << p;
  EXPECT_EQ(ndf, ind.ndf);
  // The program works with the misclosures rounded to six decimals in its scratch file.
  EXPECT_NEAR(static_cast<double>(sa2 * ndf), static_cast<double>(ind.f), 1e-5);
  std::fflush(fptr6);
  std::string report = dir.read(draft_name(name + ".sl1"));
  std::vector<double> errors = printed_errors(report);
  ASSERT_EQ(errors.size(), static_cast<size_t>(ind.v.size()));
  for (size_t t = 0; t < errors.size(); ++t)
    EXPECT_NEAR(errors[t], static_cast<double>(ind.v(t)), 0.005 + 1e-6) << "observation " << t + 1;
  char line[80];
  std::snprintf(line, sizeof line, "     - a-posteriori variance           =%9.4Lf\n", ind.f / ind.ndf);
  EXPECT_NE(report.find(line), std::string::npos) << line;
  std::snprintf(line, sizeof line, "     - degrees of freedom              =%7d\n", ind.ndf);
  EXPECT_NE(report.find(line), std::string::npos) << line;
}

const std::string example = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";

// The records of an observation file (one a line) with every m.s.e. (field 5) replaced.
std::string with_mse(const std::string& obn, const std::function<std::string(const std::string&)>& mse) {
  std::istringstream records(obn);
  std::string out, from, to, third, value, old_mse, rest;
  while (records >> from >> to >> third >> value >> old_mse && std::getline(records, rest))
    out += from + " " + to + " " + third + " " + value + " " + mse(old_mse) + rest + "\n";
  return out;
}

// Every m.s.e. of HILLNET times 1e4 (up to 100000 cc, the largest accepted): each weight is
// 1e-8 times as large, so the free network keeps its solution and Q grows by 1e8. N + E^T E
// is not scale-invariant; unscaled, its inversion failed the relative pivot test and the run
// ended as singular.
TEST_F(AdjustmentTest, AFreeNetworkKeepsItsSolutionWhenEveryMseIsScaled) {
  copy_project(dir, example, "NET");
  solve_project("NET", "2\n");
  const std::vector<real> unit_xs = xs, unit_n(n.begin(), n.end());
  clean_up(true);
  dir.write("NET.obn", with_mse(read_fixture(example + ".obn"), [](const std::string& mse) {
              return std::to_string(std::stold(mse) * 10000);
            }));
  solve_project("NET", "2\n");
  EXPECT_EQ(kct, 4);
  real xs_top = 0, q_top = 0;
  for (long p = 1; p <= n2; ++p) xs_top = std::max(xs_top, std::fabs(unit_xs[p]));
  for (long k = 1; k <= n2v; ++k) q_top = std::max(q_top, std::fabs(unit_n[k]));
  for (long p = 1; p <= n2; ++p) EXPECT_NEAR(static_cast<double>(xs[p]), static_cast<double>(unit_xs[p]), 1e-9 * static_cast<double>(xs_top)) << p;
  for (long k = 1; k <= n2v; ++k) EXPECT_NEAR(static_cast<double>(n[k] * 1e-8L), static_cast<double>(unit_n[k]), 1e-9 * static_cast<double>(q_top)) << k;
}

TEST_F(AdjustmentTest, FixedCoordinatesAgreeWithTheFullDesignMatrixSolvedByQR) {
  copy_project(dir, example, "NET");
  Independent ind("NET.cor", "NET.obn");
  solve_project("NET", "1\n1\n7\n5\n1\n0\n");
  write_first_report();
  int i1 = ind.index.at(1), i5 = ind.index.at(5);
  expect_agreement(ind.fixed({3 * i1, 3 * i1 + 1, 3 * i1 + 2, 3 * i5}), dir, "NET");
  EXPECT_EQ(kct, 4);
}

// Station 9 five metres off in X: the angle 9-6-1 then has a raw misclosure of 398.98 grads,
// which is -1.02 grads, and the solution is the one the full design matrix gives.
TEST_F(AdjustmentTest, ApproximateCoordinatesMetresOffFoldTheirAngularMisclosures) {
  std::string cor = read_fixture(example + ".cor");
  const std::string nine = "9 1230.423";
  ASSERT_NE(cor.find(nine), std::string::npos);
  cor.replace(cor.find(nine), nine.size(), "9 1235.423");
  dir.write("NET.cor", cor);
  dir.write("NET.obn", read_fixture(example + ".obn"));
  Independent ind("NET.cor", "NET.obn");
  solve_project("NET", "1\n1\n7\n5\n1\n0\n");
  write_first_report();
  int i1 = ind.index.at(1), i5 = ind.index.at(5);
  expect_agreement(ind.fixed({3 * i1, 3 * i1 + 1, 3 * i1 + 2, 3 * i5}), dir, "NET");
  EXPECT_NEAR(static_cast<double>(xs[3 * idinv[9] - 2]), -500, 10);
}

TEST_F(AdjustmentTest, FreeNetworkIsTheMinimumNormSolution) {
  copy_project(dir, example, "NET");
  Independent ind("NET.cor", "NET.obn");
  solve_project("NET", "2\n");
  write_first_report();
  expect_agreement(ind.minimum_norm(), dir, "NET");
  EXPECT_EQ(kct, iflag);
  EXPECT_EQ(iflag, 4);
}

// Observations computed from the true coordinates; approximate coordinates off by up to 1 cm.
TEST_F(AdjustmentTest, ANoiseFreeNetworkReturnsTheTrueCoordinates) {
  const std::vector<std::array<double, 4>> truth = {
      {1, 1000.0, 3000.0, 152.3}, {2, 1850.42, 3120.78, 131.04}, {3, 2410.15, 3610.33, 118.72},
      {4, 2205.88, 4380.25, 167.98}, {5, 1520.61, 4450.9, 203.45}, {6, 1610.33, 3730.12, 176.25}};
  auto T = [&](int c) { return truth[c - 1]; };
  auto az = [&](int a, int b) { return azimuth(T(b)[1] - T(a)[1], T(b)[2] - T(a)[2]) * 200 / PI; };
  std::string obn;
  char line[160];
  auto add = [&](int a, int b, int third, long double value, double mse, int code, double hi = 0, double ht = 0) {
    std::snprintf(line, sizeof line, "%d %d %d %.10Lf %.2f %d %.3f %.3f\n", a, b, third, value, mse, code, hi, ht);
    obn += line;
  };
  for (int b : {2, 3, 4, 5}) add(6, b, 6, std::fmod(az(6, b) - 37.5L + 400, 400), 5, 1);
  for (int b : {6, 2, 5}) add(1, b, 1, std::fmod(az(1, b) - 311.25L + 400, 400), 5, 1);
  add(3, 2, 4, std::fmod(az(3, 4) - az(3, 2) + 400, 400), 8, 2);
  for (auto [a, b] : {std::pair{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {6, 3}}) {
    long double dx = T(b)[1] - T(a)[1], dy = T(b)[2] - T(a)[2], dz = T(b)[3] - T(a)[3];
    add(a, b, 0, std::sqrt(dx * dx + dy * dy), 0.5, 3);
    add(a, b, 0, std::sqrt(dx * dx + dy * dy + dz * dz), 0.5, 4);
    add(a, b, 0, dz, 0.3, 6);
    long double dzi = (T(b)[3] + 1.3) - (T(a)[3] + 1.55);
    add(a, b, 0, std::atan2(std::sqrt(dx * dx + dy * dy), dzi) * 200 / PI, 10, 5, 1.55, 1.3);
  }
  dir.write("NOISE.obn", obn);
  const double off[6][3] = {{0, 0, 0}, {0.01, -0.007, 0.004}, {-0.006, 0.009, -0.01}, {0.008, 0.005, 0.007},
                            {0, -0.01, 0.003}, {-0.009, -0.004, 0.01}};
  std::string cor;
  for (int c = 1; c <= 6; ++c) {
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", c, T(c)[1] + off[c - 1][0], T(c)[2] + off[c - 1][1],
                  T(c)[3] + off[c - 1][2]);
    cor += line;
  }
  dir.write("NOISE.cor", cor);
  // Station 1 at its true position, station 5 fixed in X (off by 0 there).
  solve_project("NOISE", "1\n1\n7\n5\n1\n0\n");
  write_first_report();
  for (int c = 1; c <= 6; ++c) {
    int st = idinv[c];
    EXPECT_NEAR(static_cast<double>(x[st] + xs[3 * st - 2] / 100), T(c)[1], 1e-5) << c;
    EXPECT_NEAR(static_cast<double>(y[st] + xs[3 * st - 1] / 100), T(c)[2], 1e-5) << c;
    EXPECT_NEAR(static_cast<double>(z[st] + xs[3 * st] / 100), T(c)[3], 1e-5) << c;
  }
  std::fflush(fptr6);
  for (double e : printed_errors(dir.read(draft_name("NOISE.sl1")))) EXPECT_EQ(std::abs(e), 0.0);
  clean_up(true);
  solve_project("NOISE", "2\n");
  write_first_report();
  std::fflush(fptr6);
  std::vector<double> free_errors = printed_errors(dir.read(draft_name("NOISE.sl1")));
  EXPECT_EQ(free_errors.size(), 32u);
  for (double e : free_errors) EXPECT_EQ(std::abs(e), 0.0);
}

// H. Wolf's spatial-distance example: point 5 from four fixed points.
TEST_F(AdjustmentTest, WolfSpatialDistancesReproduceThePublishedResult) {
  copy_project(dir, std::string(GEOFIT3_FIXTURES) + "/reference/WOLF3DD", "WOLF3DD");
  solve_project("WOLF3DD", "1\n1\n7\n2\n7\n3\n7\n4\n7\n0\n");
  write_first_report();
  int st = idinv[5];
  EXPECT_NEAR(static_cast<double>(x[st] + xs[3 * st - 2] / 100), 900.0167, 0.00005);
  EXPECT_NEAR(static_cast<double>(y[st] + xs[3 * st - 1] / 100), 899.9833, 0.00005);
  EXPECT_NEAR(static_cast<double>(z[st] + xs[3 * st] / 100), 1300.0062, 0.00005);
  EXPECT_EQ(ndf, 1);
  EXPECT_NEAR(static_cast<double>(sa2), 1.0000, 0.00005);
  const double published[3] = {1.179, 1.179, 0.625};
  for (int c = 0; c < 3; ++c) {
    long p = 3 * st - 2 + c;
    EXPECT_NEAR(std::sqrt(static_cast<double>(sa2 * n[idx(p, p)])), published[c], 0.0005) << c;
  }
}

// The m.s.e. reaches the residual pass through "tempora1" with 6 decimals, while the normal
// equations take it exactly. With every m.s.e. of Wolf's network scaled by c the solution stays
// and every weight, so the variance, scales by 1 / c^2; from the smallest accepted m.s.e.
// (0.001) up, the variance keeps that law within 0.1 %, also for an m.s.e. of more than 6
// decimals. A smaller one is refused (0.0000014 printed twice the variance, 0.0000004 inf).
TEST_F(AdjustmentTest, TheVarianceScalesWithTheMseFromTheSmallestAccepted) {
  const std::string stem = std::string(GEOFIT3_FIXTURES) + "/reference/WOLF3DD";
  auto variance_with_mse = [&](const std::string& mse) {
    dir.write("WOLF.cor", read_fixture(stem + ".cor"));
    dir.write("WOLF.obn", with_mse(read_fixture(stem + ".obn"), [&](const std::string&) { return mse; }));
    solve_project("WOLF", "1\n1\n7\n2\n7\n3\n7\n4\n7\n0\n");
    write_first_report();
    const real variance = sa2;
    clean_up(true);
    return variance;
  };
  const real unit = variance_with_mse("1");
  EXPECT_NEAR(static_cast<double>(unit), 1.0000, 0.00005);  // published
  for (const char* mse : {"0.001", "0.0012345678", "0.0099999", "100000"}) {
    const real c = std::strtold(mse, nullptr);
    EXPECT_NEAR(static_cast<double>(variance_with_mse(mse) * c * c / unit), 1.0, 1e-3) << mse;
  }
  try {
    variance_with_mse("0.0000014");
    ADD_FAILURE() << "accepted an m.s.e. of 0.0000014";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message, "WOLF.obn line 1: the m.s.e. \"0.0000014\" is outside 0.001 to 100000 cm");
  }
}

// Station 3 halfway along the 200 m line 1-2, delta off it, reached by two horizontal distances:
// its y is determined only through delta / 100 m, Q(y, y) = (100^2 + delta^2) / (8 delta^2) cm^2
// (weights 4 from m.s.e. 0.5 cm; the distances are symmetric, so Q(x, y) = 0). The relative
// pivot test of chol passes every delta > 0 with fixed coordinates; the datum step refuses a
// coordinate whose cofactor is 1e10 times that of the best-determined one (1 mm off here), in
// either frame.
TEST_F(AdjustmentTest, ANearlySingularPointIsRefusedAndAWeakOneSolved) {
  struct Case {
    const char *delta, *answers, *message;
  } cases[] = {
      {"0.00000001", "1\n1\n7\n2\n7\n0\n", "The normal equations are nearly singular at station 3"},
      // In the free network E^T E mixes into that row, and the pivot test refuses it already.
      {"0.00000001", "2\n", "The normal equations are singular: the datum defect is not removed"},
      {"0.0001", "2\n", "The normal equations are nearly singular at station 3"},
      {"0.001", "1\n1\n7\n2\n7\n0\n", "The normal equations are nearly singular at station 3"},
      {"0.01", "1\n1\n7\n2\n7\n0\n", nullptr},
      {"0.01", "2\n", nullptr},
      {"0", "1\n1\n7\n2\n7\n0\n", "The normal equations are singular: the datum defect is not removed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.delta) + ", answers " + c.answers);
    dir.write("NET.cor", std::string("1 0 0 100\n2 200 0 100\n3 100 ") + c.delta + " 100\n");
    dir.write("NET.obn", "1 3 0 100.001 0.5 3 0 0\n2 3 0 99.999 0.5 3 0 0\n1 2 0 200.002 0.5 3 0 0\n"
                         "1 3 0 0.001 0.3 6 0 0\n2 3 0 0.002 0.3 6 0 0\n");
    try {
      solve_project("NET", c.answers);
      EXPECT_EQ(c.message, nullptr) << "solved";
      if (icon == 1) {
        const long double delta = std::strtold(c.delta, nullptr), p = 3 * idinv[3] - 1;
        EXPECT_NEAR(static_cast<double>(n[idx(p, p)] / ((10000 + delta * delta) / (8 * delta * delta))), 1.0, 1e-9);
      }
    } catch (const Failure& failure) {
      ASSERT_NE(c.message, nullptr) << failure.message;
      EXPECT_EQ(failure.message, c.message);
    }
    clean_up(false);
  }
}

// W. Benning's plane network of distances and directions, embedded in 3-D.
TEST_F(AdjustmentTest, BenningPlaneNetworkReproducesThePublishedResult) {
  copy_project(dir, std::string(GEOFIT3_FIXTURES) + "/reference/BENN83", "BENN83");
  solve_project("BENN83", "1\n1\n7\n2\n4\n0\n");
  write_first_report();
  struct Published {
    int code;
    double X, Y, sX, sY;
  } published[] = {{3, -0.0101, -0.0231, 0.563, 0.409}, {4, 999.9904, 0.0163, 0.570, 0.395}};
  for (const auto& p : published) {
    int st = idinv[p.code];
    EXPECT_NEAR(static_cast<double>(x[st] + xs[3 * st - 2] / 100), p.X, 0.00005) << p.code;
    EXPECT_NEAR(static_cast<double>(y[st] + xs[3 * st - 1] / 100), p.Y, 0.00005) << p.code;
    EXPECT_NEAR(std::sqrt(static_cast<double>(sa2 * n[idx(3 * st - 2, 3 * st - 2)])), p.sX, 0.0005) << p.code;
    EXPECT_NEAR(std::sqrt(static_cast<double>(sa2 * n[idx(3 * st - 1, 3 * st - 1)])), p.sY, 0.0005) << p.code;
  }
  EXPECT_EQ(ndf, 5);
  EXPECT_NEAR(static_cast<double>(sa2 * ndf), 1.0463, 0.00005);
  EXPECT_NEAR(static_cast<double>(sa2), 0.2093, 0.00005);
}

}  // namespace
