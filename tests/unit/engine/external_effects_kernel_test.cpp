// The largest displacement of a station by an undetected error of every observation, Q a~^T
// scaled, held against a dense product on a packed Q of several panels of stations,
// and against closed forms on Q = I.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "state/globals.h"
#include "engine/engine.h"

// The globals by their own names here only: the folder's tests compile as one unit.
namespace external_effects_kernel {
using namespace geofit;
namespace {

// The globals of a packed Q of `stations` stations (codes 100 + 7 st), from `element`(p, q).
template <typename Element>
void set_packed_q(int stations, Element element) {
  reset_globals();
  n1 = static_cast<int16>(stations);
  n2 = static_cast<int16>(3 * stations);
  n.assign(n2 * (n2 + 1L) / 2 + 1, 0);
  for (long p = 1; p <= n2; ++p)
    for (long q = 1; q <= p; ++q) n[idx(p, q)] = element(p, q);
  idst.assign(n1 + 1, 0);
  for (int st = 1; st <= n1; ++st) idst[st] = static_cast<int16>(100 + 7 * st);
}

std::vector<engine::ObservationFigures> effects_of(const std::vector<engine::ReducedRow>& rows) {
  std::vector<engine::ObservationFigures> figures(rows.size());
  engine::external_effects(rows, figures);
  return figures;
}

struct EffectsTeardown : ::testing::Test {
  void TearDown() override {
    unsetenv("GEOFIT3_THREADS");
    reset_globals();
  }
};

using ExternalEffectsKernel = EffectsTeardown;

// 70 stations, 210 unknowns: three panels of columns, the last one short. The rows have terms on
// the first and the last unknown, on the panels' borders, twice on one unknown (a direction and
// its set), and some have no scale (an uncontrolled observation), which must stay without effect.
TEST_F(ExternalEffectsKernel, EqualTheDenseProductOnEveryObservation) {
  std::mt19937 random(20);
  std::uniform_real_distribution<double> uniform(-1, 1), positive(0.25, 2);
  const int stations = 70;
  set_packed_q(stations, [&](long p, long q) { return static_cast<real>(p == q ? 4 + uniform(random) : uniform(random)); });
  std::vector<double> dense(n2 * n2);  // row p - 1, column q - 1
  for (long p = 1; p <= n2; ++p)
    for (long q = 1; q <= n2; ++q) dense[(p - 1) * n2 + q - 1] = static_cast<double>(n[idx(p, q)]);

  std::vector<engine::ReducedRow> rows(300);
  std::uniform_int_distribution<int> unknown(1, n2), terms(1, 20);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int k = terms(random); k > 0; --k) rows[i].terms.push_back({unknown(random), uniform(random)});
    rows[i].terms.push_back({std::vector<int>{1, 96, 97, 192, 193, 210}[i % 6], uniform(random)});
    if (i % 3 == 0) rows[i].terms.push_back(rows[i].terms.front());
    rows[i].scale = i % 10 == 7 ? 0 : positive(random);
  }
  const std::vector<engine::ObservationFigures> figures = effects_of(rows);

  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    if (rows[i].scale == 0) {
      EXPECT_EQ(figures[i].external_station, 0);
      EXPECT_TRUE(std::isnan(figures[i].external_mm));
      EXPECT_TRUE(std::isnan(figures[i].external_horizontal_mm));
      continue;
    }
    std::vector<double> a(n2), t(n2);
    for (const auto& [u, c] : rows[i].terms) a[u - 1] += c;
    for (long p = 0; p < n2; ++p) {
      for (long q = 0; q < n2; ++q) t[p] += dense[p * n2 + q] * a[q];
      t[p] *= rows[i].scale * 10;
    }
    const auto shift = [&](int st) { return std::hypot(t[3 * st], t[3 * st + 1], t[3 * st + 2]); };
    int largest = 0;
    for (int st = 1; st < stations; ++st)
      if (shift(st) > shift(largest)) largest = st;
    EXPECT_EQ(figures[i].external_station, idst[largest + 1]);
    EXPECT_NEAR(figures[i].external_mm, shift(largest), 1e-12 * figures[i].external_mm);
    EXPECT_NEAR(figures[i].external_horizontal_mm, std::hypot(t[3 * largest], t[3 * largest + 1]),
                1e-12 * figures[i].external_mm);
  }

  // Each observation is summed by one thread in one order: the figures are the same bits on one
  // thread as on many.
  setenv("GEOFIT3_THREADS", "1", 1);
  const std::vector<engine::ObservationFigures> alone = effects_of(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].scale == 0) continue;
    EXPECT_EQ(alone[i].external_mm, figures[i].external_mm) << i;
    EXPECT_EQ(alone[i].external_horizontal_mm, figures[i].external_horizontal_mm) << i;
    EXPECT_EQ(alone[i].external_station, figures[i].external_station) << i;
  }
}

// On Q = I an error moves only the coordinates of its own terms: c scale 10 mm along the axis of
// its unknown, at that unknown's station; the horizontal part is all of it in x and y, none in z.
TEST_F(ExternalEffectsKernel, OnTheUnitMatrixMoveTheStationOfTheTerm) {
  set_packed_q(40, [](long p, long q) { return p == q ? 1.0L : 0.0L; });
  struct Case {
    int unknown;
    double coefficient, scale;
    int station;  // its index
    bool horizontal;
  };
  const Case cases[] = {{1, 2.5, 1, 1, true},    {2, -0.5, 4, 1, true},   {3, 1, 0.25, 1, false},
                        {96, 3, 1, 32, false},   {97, -1, 2, 33, true},   {120, 0.125, 8, 40, false}};
  std::vector<engine::ReducedRow> rows;
  for (const Case& c : cases) rows.push_back({{{c.unknown, c.coefficient}}, c.scale});
  const std::vector<engine::ObservationFigures> figures = effects_of(rows);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const double mm = std::abs(cases[i].coefficient) * cases[i].scale * 10;
    EXPECT_EQ(figures[i].external_station, idst[cases[i].station]);
    EXPECT_DOUBLE_EQ(figures[i].external_mm, mm);
    EXPECT_DOUBLE_EQ(figures[i].external_horizontal_mm, cases[i].horizontal ? mm : 0);
  }
}

}  // namespace
}  // namespace external_effects_kernel
