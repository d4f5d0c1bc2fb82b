// Data snooping: the question dialog, and the test values of a small network checked against
// the residual cofactor matrix Q_v = Q_ll - A Q_xx A^T formed from the full design matrix, with
// the orientation unknowns kept as unknowns instead of eliminated.
#include <gtest/gtest.h>

#include "screen_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"
#include "state/scratch.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "in_process.h"
#include "matrix80.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

// ---------------------------------------------------------------------------------------------
// The question

struct MesDasnTest : ::testing::Test {
  void SetUp() override { reset_globals(); }
};

TEST_F(MesDasnTest, DialogBoxFieldAndCursorWhileTheAnswerIsAwaited) {
  con::open_script("");  // the read ends the run: the screen is the one the user answers on
  try {
    mes_dasn();
    FAIL() << "mes_dasn returned without an answer";
  } catch (const con::RunEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  expect_span(15, 11, std::string(52, ' '), con::yellow, con::red);
  expect_span(15, 12, "  Do you want to perform DATA SNOOPING [y/n] :", con::yellow, con::red);
  expect_span(61, 12, "    ", con::white, con::black);
  expect_span(65, 12, "  ", con::yellow, con::red);
  expect_span(15, 13, std::string(52, ' '), con::yellow, con::red);
  EXPECT_EQ(con::cursor_col(), 62);
  EXPECT_EQ(con::cursor_row(), 12);
  EXPECT_EQ(con::text_colour(), con::white);
  EXPECT_EQ(con::background_colour(), con::black);
}

TEST_F(MesDasnTest, FirstCharacterDecidesAndAnythingButYesIsNo) {
  struct Case {
    const char* answer;
    int16 result;
  } cases[] = {{"y", 1}, {"Y", 1}, {"yes", 1}, {"Yes please", 1}, {"n", 0},
               {"N", 0}, {"no", 0},  {"x", 0},           {"1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    con::open_script(std::string(c.answer) + "\n");
    EXPECT_EQ(mes_dasn(), c.result);
    // Asked once: a single wait for input.
    const std::string& frames = con::script_frames();
    EXPECT_EQ(frames.find("DATA SNOOPING"), frames.rfind("DATA SNOOPING"));
  }
}

TEST_F(MesDasnTest, AfterTheAnswerTheBoxGivesWayToTheWorkingBox) {
  con::open_script("yes\n");
  // Something in the message area before the question: cls_mes removes it.
  con::textbackground(con::blue);
  con::textcolor(con::white);
  for (int row = 6; row <= 23; ++row) {
    con::gotoxy(2, row);
    con::cputs(std::string(78, '#'));
  }
  EXPECT_EQ(mes_dasn(), 1);
  expect_span(27, 11, std::string(27, ' '), con::yellow, con::red);
  expect_span(27, 12, "    .....WORKING......     ", con::yellow, con::red);
  expect_span(27, 13, std::string(27, ' '), con::yellow, con::red);
  // The rest of rows 11 to 16 from column 15 on, the echo included, is cleared to black.
  for (int row = 11; row <= 13; ++row) {
    expect_text_on(15, row, std::string(12, ' '), con::black);
    expect_text_on(54, row, std::string(16, ' '), con::black);
  }
  for (int row = 14; row <= 16; ++row) expect_text_on(15, row, std::string(55, ' '), con::black);
  expect_text_on(2, 8, std::string(78, ' '), con::black);
  EXPECT_EQ(con::cursor_col(), 76);
  EXPECT_EQ(con::cursor_row(), 24);
}

// ---------------------------------------------------------------------------------------------
// The test values

struct Point {
  int code;
  long double x, y, z;
};

// Five stations; the approximate coordinates of the project are these plus a few centimetres.
const Point truth[] = {{1, 0, 0, 100}, {2, 210, 40, 112}, {3, 160, 250, 95}, {4, -60, 180, 104}, {5, 80, 120, 130}};
const long double approx_offset[5][3] = {
    {0, 0, 0}, {0, 0, 0.01L}, {-0.02L, 0.04L, -0.03L}, {0.01L, 0.01L, 0.02L}, {-0.03L, 0.02L, 0.01L}};
constexpr long double hi = 1.5L, ht = 1.2L;  // instrument and target heights of the zenith angles

struct Observation {
  int from, to, third, code;
  long double mse;    // cc or cm
  long double noise;  // cc or cm, added to the true value
};

// Three direction sets (the one at station 5 has a single direction, which nothing else checks),
// an angle, horizontal and spatial distances, height differences and zenith angles.
const Observation observations[] = {
    {1, 2, 1, 1, 10, 6},       {1, 3, 1, 1, 10, -12},     {1, 4, 1, 1, 10, 9},       {1, 5, 1, 1, 10, -4},
    {3, 1, 7, 1, 10, -8},      {3, 2, 7, 1, 10, 14},      {3, 4, 7, 1, 10, -5},      {5, 4, 9, 1, 10, 7},
    {4, 1, 5, 2, 12, 11},      {1, 2, 0, 3, 0.1L, 0.08L}, {1, 4, 0, 3, 0.1L, -0.11L}, {2, 3, 0, 3, 0.1L, 0.05L},
    {3, 5, 0, 3, 0.1L, -0.09L}, {4, 5, 0, 3, 0.1L, 0.13L}, {2, 4, 0, 3, 0.1L, -0.04L}, {1, 5, 0, 4, 0.15L, 0.12L},
    {1, 2, 0, 6, 1, 0.7L},     {2, 3, 0, 6, 1, -1.0L},    {1, 3, 0, 5, 10, 9},       {3, 5, 0, 5, 10, -13},
    {4, 2, 0, 5, 10, 6},
};
constexpr int lt = sizeof observations / sizeof observations[0];
const long double set_orientation[10] = {0, 37.1234L, 0, 0, 0, 0, 0, 250.0L, 0, 312.5L};  // grad

long double grads(long double radians) { return radians * 200 / 3.14159265358979323846264338327950288L; }
long double full_circle(long double g) { return g - 400 * std::floor(g / 400); }
long double azimuth(const Point& p, const Point& q) { return full_circle(grads(std::atan2(q.x - p.x, q.y - p.y))); }

// The observed value in grad or m: the true value plus the noise.
long double observed_value(const Observation& o) {
  const Point& p = truth[o.from - 1];
  const Point& q = truth[o.to - 1];
  const long double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  switch (o.code) {
    case 1: return full_circle(azimuth(p, q) - set_orientation[o.third] + o.noise / 10000);
    case 2: return full_circle(azimuth(p, truth[o.third - 1]) - azimuth(p, q) + o.noise / 10000);
    case 3: return std::sqrt(dx * dx + dy * dy) + o.noise / 100;
    case 4: return std::sqrt(dx * dx + dy * dy + dz * dz) + o.noise / 100;
    case 5: return grads(std::atan2(std::sqrt(dx * dx + dy * dy), (q.z + ht) - (p.z + hi))) + o.noise / 10000;
    default: return dz + o.noise / 100;
  }
}

std::string coordinate_file() {
  std::string text;
  char line[128];
  for (int p = 0; p < 5; ++p) {
    std::snprintf(line, sizeof line, "%d %.4Lf %.4Lf %.4Lf\n", truth[p].code, truth[p].x + approx_offset[p][0],
                  truth[p].y + approx_offset[p][1], truth[p].z + approx_offset[p][2]);
    text += line;
  }
  return text;
}

std::string observation_file() {
  std::string text;
  char line[160];
  for (const auto& o : observations) {
    const bool zenith = o.code == 5;
    std::snprintf(line, sizeof line, "%d %d %d %.7Lf %.2Lf %d %.2Lf %.2Lf\n", o.from, o.to, o.third,
                  observed_value(o), o.mse, o.code, zenith ? hi : 0.0L, zenith ? ht : 0.0L);
    text += line;
  }
  return text;
}

int coefficient_count(int code) { return code == 1 ? 5 : code == 3 ? 4 : code == 6 ? 2 : 6; }

// One row of the snooping table, parsed.
struct Row {
  int iob, from, to, third, code;
  long double ob, s, dv, dobc;
  bool has_t;
  long double t;
};

std::vector<Row> parse_rows(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.size(), 78u) << line;  // the fixed columns of the format
    Row row{};
    char t[32];
    EXPECT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %Lf %Lf %Lf %Lf %d %31s", &row.iob, &row.from, &row.to,
                          &row.third, &row.ob, &row.s, &row.dv, &row.dobc, &row.code, t),
              10)
        << line;
    row.has_t = std::string(t) != "-";
    if (row.has_t)
      row.t = std::strtold(t, nullptr);
    else
      EXPECT_EQ(line.substr(72), "     -");  // right-aligned in the width of the number
    rows.push_back(row);
  }
  return rows;
}

// The test value of a residual v with the residual cofactor qv and m.s.e. s, from its definition;
// false where it is undefined.
bool expected_t(long double v, long double qv, long double s, int ndf, long double variance, long double& t) {
  if (qv <= 1e-8L * s * s) return false;
  const long double tau = v / std::sqrt(variance * qv);
  if (tau * tau >= ndf) return false;
  t = tau * std::sqrt((ndf - 1) / (ndf - tau * tau));
  return true;
}

struct DasnTest : ::testing::Test {
  TempDir dir;
  const std::vector<int> fixed = {1, 2, 3, 4, 5};  // station 1, and x and y of station 2
  // The reference: from the full design matrix, every unknown kept.
  std::vector<int> columns;  // the free unknowns, coordinates and orientations
  MatL A, Qf;
  VecL rr, ss, xhat, v, qv;
  long double f = 0;
  int ndf_ref = 0;

  void SetUp() override {
    reset_globals();
    dir.write("NET.cor", coordinate_file());
    dir.write("NET.obn", observation_file());
    prepare_project("NET");
    ASSERT_EQ(l[1] + l[2] + l[3] + l[4] + l[5] + l[6], lt);
    ASSERT_EQ(nd, 3);
    fixed_coordinate_solution();
    reference_from_full_design();
  }
  void TearDown() override { clean_up(true); }

  // What the datum step does for fixed coordinates: the reduced normal matrix of the free
  // coordinates inverted, Q with zero rows and columns for the fixed ones, then xs = Q u.
  void fixed_coordinate_solution() {
    std::vector<long> free;
    for (long p = 1; p <= n2; ++p)
      if (std::find(fixed.begin(), fixed.end(), p) == fixed.end()) free.push_back(p);
    const long m = static_cast<long>(free.size());
    MatL reduced(m, m);
    for (long c = 0; c < m; ++c)
      for (long e = 0; e < m; ++e) reduced(c, e) = n[idx(free[c], free[e])];
    const MatL inverse = reduced.inverse();
    for (long p = 1; p <= n2v; ++p) n[p] = 0;
    for (long c = 0; c < m; ++c)
      for (long e = 0; e <= c; ++e) n[idx(free[c], free[e])] = inverse(c, e);
    icon = 1;
    kct = static_cast<int16>(fixed.size());
    for (size_t c = 0; c < fixed.size(); ++c) nfs[c + 1] = static_cast<int16>(fixed[c]);
    complete_solution();
  }

  void reference_from_full_design() {
    A = MatL::Zero(lt, nu);
    rr.resize(lt);
    ss.resize(lt);
    ScratchFiles scratch(ScratchFiles::Mode::read);
    for (int t = 0; scratch.read(); ++t) {
      for (int c = 1; c <= coefficient_count(iadr[iadr_code]); ++c) A(t, icren[c] - 1) += a[c];
      rr(t) = r;
      ss(t) = s;
    }
    scratch.close();
    for (int p = 1; p <= nu; ++p)
      if (std::find(fixed.begin(), fixed.end(), p) == fixed.end()) columns.push_back(p);
    MatL Af(lt, columns.size());
    for (size_t c = 0; c < columns.size(); ++c) Af.col(c) = A.col(columns[c] - 1);
    const VecL w = ss.array().square().inverse();
    Qf = (Af.transpose() * w.asDiagonal() * Af).inverse();
    xhat = Qf * Af.transpose() * w.asDiagonal() * rr;
    v = rr - Af * xhat;
    qv = (MatL(ss.array().square().matrix().asDiagonal()) - Af * Qf * Af.transpose()).diagonal();
    f = (v.array().square() * w.array()).sum();
    ndf_ref = lt - static_cast<int>(columns.size());
    ndf = static_cast<int16>(ndf_ref);
    sa2 = f / ndf_ref;
  }

  // Position of unknown p among the free columns.
  long column_of(int p) const { return std::find(columns.begin(), columns.end(), p) - columns.begin(); }

  std::vector<Row> snoop(int16 observ) {
    dasn(observ);
    std::fflush(fptr6);
    return parse_rows(dir.read(draft_name("NET.sl1")));
  }
};

TEST_F(DasnTest, TestValuesFollowTheResidualCofactorsOfTheFullDesign) {
  ASSERT_EQ(ndf_ref, lt - n2 + kct - nd);  // the degrees of freedom the residual pass counts
  const std::vector<Row> rows = snoop(lt);
  ASSERT_EQ(rows.size(), static_cast<size_t>(lt));
  int tested = 0;
  std::vector<int> dash_rows;
  for (int t = 0; t < lt; ++t) {
    SCOPED_TRACE("row " + std::to_string(t + 1));
    const Row& row = rows[t];
    const Observation& o = observations[t];
    EXPECT_EQ(row.iob, t + 1);
    EXPECT_EQ(row.from, o.from);
    EXPECT_EQ(row.to, o.to);
    EXPECT_EQ(row.third, o.third);
    EXPECT_EQ(row.code, o.code);
    EXPECT_NEAR(row.s, o.mse, 1e-9);
    EXPECT_NEAR(row.dv, v(t), 0.005 + 1e-9);
    const bool metres = o.code == 3 || o.code == 4 || o.code == 6;
    EXPECT_NEAR(row.dobc, observed_value(o) - v(t) / (metres ? 100 : 10000), 0.00005 + 1e-7);
    long double t_expected = 0;
    const bool defined = expected_t(v(t), qv(t), ss(t), ndf_ref, sa2, t_expected);
    EXPECT_EQ(row.has_t, defined);
    if (!defined) {
      dash_rows.push_back(t + 1);
      continue;
    }
    EXPECT_NEAR(row.t, t_expected, 0.005 + 1e-9);
    if (std::fabs(row.t) > 0.2L) ++tested;
  }
  // Nothing else checks the single direction of the set at station 5, nor the zenith angle that
  // alone gives the height of station 4.
  EXPECT_EQ(dash_rows, (std::vector<int>{8, 21}));
  EXPECT_GE(tested, 12);  // most rows carry a test value that a wrong cofactor would move
  // The orientation corrections are left in u, as the residual pass uses them.
  // (The normal equations were formed before the misclosures were rounded to six decimals.)
  for (int d = 1; d <= nd; ++d) EXPECT_NEAR(u[n2 + d], xhat(column_of(n2 + d)), 1e-4L);
}

// A direction's cofactor holds its orientation's share; a horizontal distance with the same four
// coefficients and the same residual has none, and so a different test value.
TEST_F(DasnTest, DirectionCarriesTheShareOfItsOrientationUnknown) {
  struct Record {
    real r, s, ob;
    std::array<real, 7> a;
    std::array<int16, 6> iadr;
    std::array<int16, 11> icren;
  };
  std::vector<Record> records;
  {
    ScratchFiles scratch(ScratchFiles::Mode::read);
    while (scratch.read()) records.push_back({r, s, ob, a, iadr, icren});
  }
  std::vector<int> twins;  // the direction behind each appended distance
  for (int t = 0; t < lt; ++t)
    if (observations[t].code == 1 && qv(t) > 1e-8L * ss(t) * ss(t)) twins.push_back(t);
  {
    ScratchFiles scratch(ScratchFiles::Mode::write);
    auto put = [&](const Record& rec) {
      r = rec.r, s = rec.s, ob = rec.ob, a = rec.a, iadr = rec.iadr, icren = rec.icren;
      scratch.write();
    };
    for (const auto& rec : records) put(rec);
    for (int t : twins) {
      Record twin = records[t];
      twin.iadr[iadr_code] = 3;
      twin.iadr[iadr_ordinal] = 0;
      // The direction's error is r - a x + omega; the distance's is r' - a x.
      twin.r = records[t].r + xhat(column_of(n2 + records[t].iadr[iadr_ordinal]));
      put(twin);
    }
  }
  const std::vector<Row> rows = snoop(static_cast<int16>(lt + twins.size()));
  ASSERT_EQ(rows.size(), lt + twins.size());
  for (size_t c = 0; c < twins.size(); ++c) {
    const int t = twins[c];
    SCOPED_TRACE("direction " + std::to_string(t + 1));
    const Row& direction = rows[t];
    const Row& distance = rows[lt + c];
    EXPECT_EQ(distance.code, 3);
    EXPECT_NEAR(distance.dv, direction.dv, 0.011);
    // The distance's adjusted cofactor: the coordinate part of the direction's design row only.
    VecL ax = VecL::Zero(columns.size());
    for (int p = 1; p <= n2; ++p)
      if (column_of(p) < static_cast<long>(columns.size())) ax(column_of(p)) = A(t, p - 1);
    const long double q_distance = ax.dot(Qf * ax);
    long double t_distance = 0, t_direction = 0;
    ASSERT_TRUE(expected_t(v(t), ss(t) * ss(t) - q_distance, ss(t), ndf_ref, sa2, t_distance));
    ASSERT_TRUE(expected_t(v(t), qv(t), ss(t), ndf_ref, sa2, t_direction));
    ASSERT_TRUE(distance.has_t && direction.has_t);
    EXPECT_NEAR(distance.t, t_distance, 0.005 + 1e-6);
    EXPECT_NEAR(direction.t, t_direction, 0.005 + 1e-9);
    EXPECT_GT(std::fabs(direction.t - distance.t), 0.05L);
  }
  EXPECT_GE(twins.size(), 6u);
}

// Where the test value is not defined the row shows a dash, never nan or inf.
TEST_F(DasnTest, UndefinedTestValuesShowADash) {
  struct Case {
    int16 ndf;
    bool zero_variance;
  } cases[] = {{1, false}, {0, false}, {-2, false}, {static_cast<int16>(ndf_ref), true}};
  const real sa2_ref = sa2;
  for (const auto& c : cases) {
    SCOPED_TRACE("ndf " + std::to_string(c.ndf) + (c.zero_variance ? ", sa2 0" : ""));
    ndf = c.ndf;
    sa2 = c.zero_variance ? 0 : sa2_ref;
    std::fflush(fptr6);
    ASSERT_EQ(std::freopen(draft_name("NET.sl1").c_str(), "w", fptr6), fptr6);
    const std::vector<Row> rows = snoop(lt);
    ASSERT_EQ(rows.size(), static_cast<size_t>(lt));
    for (const Row& row : rows) EXPECT_FALSE(row.has_t) << "row " << row.iob;
    const std::string text = dir.read(draft_name("NET.sl1"));
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
  }
}

}  // namespace
