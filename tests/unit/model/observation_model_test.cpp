// Unit tests of the observation model: the angle helpers and the six observation equations.
// Expected values are closed forms (exact azimuths, Pythagorean distances) or worked cases with
// their misclosures counted by hand; the coefficients are also checked against numerical
// derivatives of the computed values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "state/globals.h"
#include "model/model.h"

namespace geofit {
namespace {

real grads(real g) { return g * grad_to_rad; }
real in_grads(real rad) { return rad / grad_to_rad; }
// The caller's conversion of an angular misclosure from radians to cc.
real in_cc(real rad) { return rad / grad_to_rad * 10000; }

// ---------------------------------------------------------------------------------------------
// arctan

struct ArcTanCase {
  real xx, yy, expected;
};

TEST(ModelArcTan, AxesAreExact) {
  const ArcTanCase cases[] = {{0, 1, 0},         {0, -1, pi},  {1, 0, half_pi},
                              {-1, 0, three_half_pi}, {0, 250, 0}, {7, 0, half_pi}};
  for (const auto& c : cases) EXPECT_EQ(arctan(c.xx, c.yy), c.expected) << c.xx << ", " << c.yy;
}

TEST(ModelArcTan, QuadrantsGrowFromYTowardsX) {
  const real s3 = std::sqrt(3.0L);
  // 45 degree vectors, and 30 degree ones that tell xx/yy from yy/xx.
  const ArcTanCase cases[] = {
      {1, 1, pi / 4},          {1, -1, 3 * pi / 4},      {-1, -1, 5 * pi / 4},
      {-1, 1, 7 * pi / 4},     {1, s3, pi / 6},          {1, -s3, 5 * pi / 6},
      {-1, -s3, 7 * pi / 6},   {-1, s3, 11 * pi / 6},    {s3, 1, pi / 3},
      {-2 * s3, -2, 4 * pi / 3}};
  for (const auto& c : cases) {
    const real t = arctan(c.xx, c.yy);
    EXPECT_NEAR(t, c.expected, 1e-15L) << c.xx << ", " << c.yy;
    EXPECT_GE(t, 0);
    EXPECT_LT(t, two_pi);
  }
}

TEST(ModelArcTan, ZeroVectorGivesZero) { EXPECT_EQ(arctan(0, 0), 0); }

// ---------------------------------------------------------------------------------------------
// invest

TEST(ModelInvest, FoldsIntoOneHalfTurnEitherSideOfZero) {
  struct Case {
    real in_grads, out_grads;
  };
  // 398.98 grads is the misclosure of an angle whose station lies a few metres off (-1.02 grads).
  const Case cases[] = {{399.5L, -0.5L}, {-399.5L, 0.5L}, {398.98L, -1.02L}, {-398.98L, 1.02L},
                        {250, -150},      {-250, 150},     {200.5L, -199.5L}, {800, 0},
                        {-800, 0},        {1200, 0},       {600, 200},        {-1000.5L, 199.5L}};
  for (const auto& c : cases)
    EXPECT_NEAR(in_grads(invest(grads(c.in_grads))), c.out_grads, 1e-9L) << c.in_grads;
}

TEST(ModelInvest, LeavesHalfATurnAndLessUnchanged) {
  const real cases[] = {0, grads(200), grads(-200), grads(199.9999L), grads(-199.9999L), grads(1), grads(-1)};
  for (const real c : cases) EXPECT_EQ(invest(c), c) << c;
}

// Beyond 399 grads the fold is the removal of one turn from the magnitude rounded to double,
// so that the misclosures of every network that folded before keep their bits.
TEST(ModelInvest, BeyondOneTurnLessOneGradTheBitsOfOneTurnRemoved) {
  const double turn = 6.283185307179586;
  for (const real g : {399.0001L, 399.5L, 399.9999L, 400.0L, 450.0L, 599.9L}) {
    for (const real sign : {1.0L, -1.0L}) {
      const real angle = sign * grads(g);
      const real one_turn_removed = sign * (static_cast<real>(static_cast<double>(sign * angle)) - turn);
      EXPECT_EQ(invest(angle), one_turn_removed) << sign * g;
    }
  }
}

TEST(ModelInvest, FoldsFromTheNextDoubleAboveTheLimit) {
  const double above = std::nextafter(6.267477343911637, 7.0);
  EXPECT_NEAR(in_grads(invest(above)), -1, 1e-9L);
  EXPECT_NEAR(in_grads(invest(-above)), 1, 1e-9L);
}

// ---------------------------------------------------------------------------------------------
// cretho

TEST(ModelCretho, OrientationIsAzimuthMinusReading) {
  struct Case {
    real x2, y2, reading_grads, expected_grads;
  };
  const Case cases[] = {
      {0, 50, 0, 0},         // due north, reading 0
      {50, 0, 100, 0},       // due east, reading 100
      {50, 0, 300, -200},    // due east, reading 300: not brought into range
      {-50, 50, 10, 340},    // north-west (350 grads), reading 10
  };
  for (const auto& c : cases) {
    const real tho_ = cretho(10, 20, 10 + c.x2, 20 + c.y2, grads(c.reading_grads));
    EXPECT_NEAR(in_grads(tho_), c.expected_grads, 1e-12L) << c.x2 << ", " << c.y2;
  }
}

// ---------------------------------------------------------------------------------------------
// Observation equations

class ModelEquation : public ::testing::Test {
 protected:
  void SetUp() override { reset_globals(); }
  void TearDown() override { reset_globals(); }

  // Stations 1, 2, 3 at the given coordinates; i = 1, j = 2, k = 3.
  static void place(std::vector<std::array<real, 3>> st) {
    x.assign(st.size() + 1, 0);
    y.assign(st.size() + 1, 0);
    z.assign(st.size() + 1, 0);
    for (size_t p = 0; p < st.size(); ++p) {
      x[p + 1] = st[p][0];
      y[p + 1] = st[p][1];
      z[p + 1] = st[p][2];
    }
    i = 1;
    j = 2;
    k = 3;
  }
};

TEST_F(ModelEquation, DirectionCoefficientsDueNorth) {
  place({{0, 0, 0}, {0, 100, 0}});
  r = 0;
  tho = 0;
  a[6] = 123;  // not a direction coefficient: must stay as the caller set it
  pardir();
  EXPECT_EQ(r, 0);
  const real c = 200 / pi;  // rho / 100 = 63.661977 cc per cm
  EXPECT_NEAR(a[1], -c, 1e-12L);
  EXPECT_EQ(a[2], 0);
  EXPECT_NEAR(a[3], c, 1e-12L);
  EXPECT_EQ(a[4], 0);
  EXPECT_EQ(a[5], -1);
  EXPECT_EQ(a[6], 123);
  EXPECT_NEAR(a[3], 63.661977L, 1e-6L);
}

TEST_F(ModelEquation, DirectionMisclosureAcrossNorth) {
  // Az = 0 and tho = -0.0010 grads: computed 0.0010 grads, read 399.9990 grads -> -20 cc.
  place({{0, 0, 0}, {0, 100, 0}});
  tho = grads(-0.0010L);
  r = grads(399.9990L);
  pardir();
  EXPECT_NEAR(in_cc(r), -20, 1e-6L);
}

TEST_F(ModelEquation, FirstDirectionOfASetHasZeroMisclosure) {
  struct Case {
    real dx, dy, reading_grads;
  };
  const Case cases[] = {{30, 40, 0}, {30, 40, 399.99L}, {-70, 5, 12.3456L}, {-3, -800, 250}};
  for (const auto& c : cases) {
    place({{1000, 2000, 0}, {1000 + c.dx, 2000 + c.dy, 0}});
    r = grads(c.reading_grads);
    tho = cretho(x[1], y[1], x[2], y[2], r);
    pardir();
    EXPECT_NEAR(in_cc(r), 0, 1e-9L) << c.dx << ", " << c.dy << ", " << c.reading_grads;
  }
}

// A station 100 m from the origin at the azimuth az (grads).
std::array<real, 3> at_azimuth(real az) {
  return {100 * std::sin(grads(az)), 100 * std::cos(grads(az)), 0};
}

TEST_F(ModelEquation, AngleMisclosureFoldedAcrossNorth) {
  // Az(i, k) = 50, Az(i, j) = 50.0010: computed 399.9990 grads, read 399.9995 grads -> +5 cc.
  place({{0, 0, 0}, at_azimuth(50.0010L), at_azimuth(50)});
  r = grads(399.9995L);
  parang();
  EXPECT_NEAR(in_cc(r), 5, 1e-6L);
}

TEST_F(ModelEquation, AngleMisclosureOf398GradsIsFoldedToMinus2) {
  // Read 390, Az(i, k) = 10, Az(i, j) = 18: raw misclosure 398 grads, that is -2 grads.
  place({{0, 0, 0}, at_azimuth(18), at_azimuth(10)});
  r = grads(390);
  parang();
  EXPECT_NEAR(in_grads(r), -2, 1e-12L);
}

TEST_F(ModelEquation, AngleCoefficientsRightAngle) {
  // j due north, k due east, both 100 m away: each nonzero coefficient is +-rho/100.
  place({{0, 0, 0}, {0, 100, 0}, {100, 0, 0}});
  r = grads(100);
  parang();
  EXPECT_NEAR(in_cc(r), 0, 1e-9L);
  const real c = rho / 100;
  const real expected[] = {0, c, c, -c, 0, 0, -c};
  for (int q = 1; q <= 6; ++q) EXPECT_NEAR(a[q], expected[q], 1e-12L) << q;
}

TEST_F(ModelEquation, HorizontalDistance345) {
  place({{0, 0, 0}, {3, 4, 10}});
  r = 5.012L;
  pardis();
  EXPECT_NEAR(r * 100, 1.2L, 1e-12L);
  const real expected[] = {0, -0.6L, -0.8L, 0.6L, 0.8L};
  for (int q = 1; q <= 4; ++q) EXPECT_NEAR(a[q], expected[q], 1e-15L) << q;
}

TEST_F(ModelEquation, SpatialDistance2367) {
  place({{0, 0, 0}, {2, 3, 6}});
  r = 7.005L;
  disob();
  EXPECT_NEAR(r * 100, 0.5L, 1e-12L);
  const real expected[] = {0, -2 / 7.0L, -3 / 7.0L, -6 / 7.0L, 2 / 7.0L, 3 / 7.0L, 6 / 7.0L};
  for (int q = 1; q <= 6; ++q) EXPECT_NEAR(a[q], expected[q], 1e-15L) << q;
}

TEST_F(ModelEquation, LevelZenithAngleIsExactly100Grads) {
  // Instrument at 100 + 1.5 m, target at 101 + 0.5 m: dz = 0.
  place({{0, 0, 100}, {60, 80, 101}});
  rhinstr = 1.5L;
  rhtarget = 0.5L;
  r = 0;
  parzen();
  EXPECT_EQ(-r, half_pi);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 0);
  EXPECT_NEAR(a[3], rho / 100, 1e-12L);
  EXPECT_EQ(a[4], 0);
  EXPECT_EQ(a[5], 0);
  EXPECT_NEAR(a[6], -rho / 100, 1e-12L);
}

TEST_F(ModelEquation, ZenithAngleToATargetBelow) {
  // 100 m horizontally and 100 m below the instrument: 150 grads.
  place({{0, 0, 200}, {0, 100, 98.5L}});
  rhinstr = 1.5L;
  rhtarget = 3;
  r = grads(150.0010L);
  parzen();
  EXPECT_NEAR(in_cc(r), 10, 1e-6L);
  const real computed = in_grads(grads(150.0010L) - r);
  EXPECT_GT(computed, 100);
  EXPECT_LT(computed, 200);
}

TEST_F(ModelEquation, HeightDifference) {
  place({{5, 5, 100.25L}, {9, 9, 98.75L}});
  r = -1.49L;
  parhdif();
  EXPECT_NEAR(r * 100, 1, 1e-12L);
  EXPECT_EQ(a[1], -1);
  EXPECT_EQ(a[2], 1);
}

TEST_F(ModelEquation, InstrumentAndTargetHeightsOnlyEnterZenithAngles) {
  struct Case {
    const char* name;
    void (*fn)();
  };
  const Case cases[] = {{"pardis", pardis}, {"disob", disob}, {"parhdif", parhdif}};
  for (const auto& c : cases) {
    place({{10.3L, 20.7L, 100.2L}, {85.1L, 140.9L, 103.5L}});
    real results[2][7];
    const real heights[2][2] = {{0, 0}, {1.7L, 2.3L}};
    for (int h = 0; h < 2; ++h) {
      rhinstr = heights[h][0];
      rhtarget = heights[h][1];
      a.fill(0);
      r = 150.123L;
      c.fn();
      results[h][0] = r;
      for (int q = 1; q <= 6; ++q) results[h][q] = a[q];
    }
    for (int q = 0; q <= 6; ++q) EXPECT_EQ(results[0][q], results[1][q]) << c.name << " " << q;
  }
}

// The coefficients are the derivatives of the computed value: with r = observed - computed,
// a = -d r / d(unknown), in cc or cm per cm of coordinate (per cc of orientation).
enum Unknown { xi, yi, zi, xj, yj, zj, xk, yk, orient };

real& variable(Unknown u) {
  switch (u) {
    case xi: return x[1];
    case yi: return y[1];
    case zi: return z[1];
    case xj: return x[2];
    case yj: return y[2];
    case zj: return z[2];
    case xk: return x[3];
    case yk: return y[3];
    case orient: return tho;
  }
  return tho;
}

TEST_F(ModelEquation, CoefficientsAreNumericalDerivatives) {
  struct Case {
    const char* name;
    void (*fn)();
    bool angular;
    std::vector<Unknown> unknowns;
  };
  const Case cases[] = {
      {"pardir", pardir, true, {xi, yi, xj, yj, orient}},
      {"parang", parang, true, {xi, yi, xj, yj, xk, yk}},
      {"pardis", pardis, false, {xi, yi, xj, yj}},
      {"disob", disob, false, {xi, yi, zi, xj, yj, zj}},
      {"parzen", parzen, true, {xi, yi, zi, xj, yj, zj}},
      {"parhdif", parhdif, false, {zi, zj}},
  };
  const real to_unit = 10000 / grad_to_rad;  // rad -> cc
  for (const auto& c : cases) {
    place({{10.3L, 20.7L, 100.2L}, {85.1L, 140.9L, 103.5L}, {-60.4L, 95.2L, 98.7L}});
    rhinstr = 1.55L;
    rhtarget = 1.3L;
    tho = 0;
    const real out_unit = c.angular ? to_unit : 100;  // misclosure in cc or cm
    auto misclosure = [&] {
      a.fill(0);
      r = 0;
      c.fn();
      return r * out_unit;
    };
    misclosure();
    const std::array<real, 7> coef = a;
    for (size_t q = 0; q < c.unknowns.size(); ++q) {
      real& v = variable(c.unknowns[q]);
      const real in_unit = c.unknowns[q] == orient ? to_unit : 100;  // correction in cc or cm
      const real h = c.unknowns[q] == orient ? 1e-6L : 1e-3L;
      const real v0 = v;
      v = v0 + h;
      const real plus = misclosure();
      v = v0 - h;
      const real minus = misclosure();
      v = v0;
      const real derivative = -(plus - minus) / (2 * h * in_unit);
      EXPECT_NEAR(coef[q + 1], derivative, 1e-7L * (1 + std::fabs(derivative)))
          << c.name << " a[" << q + 1 << "]";
    }
  }
}

}  // namespace
}  // namespace geofit
