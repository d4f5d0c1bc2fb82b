// Geometric constraint testing: the constraint equations, the refusals and the rank-one update
// of xs and Q, compared with the constrained least-squares problem solved directly (the bordered
// normal system, Eigen in 80-bit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "state/failure.h"
#include "state/globals.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "quality/quality.h"
#include "fixture.h"
#include "matrix80.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

struct Station {
  int16 code;
  real x, y, z;
};

// Codes with gaps, so that idinv has empty entries. Stations 20 and 30 are 100 m apart in the
// plane (60, 80); station 60 stands above 20; 10, 20, 30, 40 lie near one plane.
const Station stations[] = {{10, 100, 200, 50}, {20, 130, 240, 52}, {30, 190, 320, 51},
                            {40, 110, 290, 50.3L}, {50, 200, 210, 80}, {60, 130, 240, 60}};
constexpr int order = 18;

int index_of(int16 code) {
  for (int t = 0; t < 6; ++t)
    if (stations[t].code == code) return t + 1;
  ADD_FAILURE() << "no station " << code;
  return 1;
}

void load_stations() {
  reset_globals();
  n1 = 6;
  n1_max = 60;
  n2 = order;
  n2v = order * (order + 1) / 2;
  x.assign(n1 + 1, 0);
  y.assign(n1 + 1, 0);
  z.assign(n1 + 1, 0);
  idst.assign(n1 + 1, 0);
  idinv.assign(n1_max + 1, 0);
  for (int t = 1; t <= n1; ++t) {
    const Station& s = stations[t - 1];
    x[t] = s.x;
    y[t] = s.y;
    z[t] = s.z;
    idst[t] = s.code;
    idinv[s.code] = static_cast<int16>(t);
  }
}

MatL random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  MatL a(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) a(r, c) = dist(gen);
  return a;
}

MatL random_pd(int size, unsigned seed) {
  const MatL a = random_matrix(2 * size, size, seed);
  return a.transpose() * a + 0.1L * MatL::Identity(size, size);
}

// The model the globals are made from: N and u on the unknowns `free` (0-based), and the rows G
// of the datum conditions G x = 0 of a free network (none for a fixed datum).
struct Model {
  std::vector<int> free;
  MatL N, G;
  VecL u;
};

// Q (order 18) into the packed n, and xs = Q u.
void store(const MatL& q, const VecL& u) {
  n.assign(n2v + 1, 0);
  for (int p = 0; p < order; ++p)
    for (int c = 0; c <= p; ++c) n[idx(p + 1, c + 1)] = q(p, c);
  const VecL sol = q * u;
  xs.assign(n2 + 1, 0);
  for (int p = 0; p < order; ++p) xs[p + 1] = sol(p);
}

// Station 10 fixed in x, y, z and station 20 in z (unknowns 1, 2, 3, 6): Q is the inverse of N
// on the other unknowns and 0 in the rows and columns of the fixed ones.
Model fixed_network() {
  load_stations();
  icon = 1;
  kct = 4;
  Model net;
  for (int q = 0; q < order; ++q)
    if (q > 2 && q != 5) net.free.push_back(q);
  const int f = static_cast<int>(net.free.size());
  net.N = random_pd(f, 7);
  net.u = random_matrix(f, 1, 8);
  net.G = MatL(0, f);
  const MatL qf = net.N.inverse();
  MatL q = MatL::Zero(order, order);
  VecL u = VecL::Zero(order);
  for (int r = 0; r < f; ++r) {
    u(net.free[r]) = net.u(r);
    for (int c = 0; c < f; ++c) q(net.free[r], net.free[c]) = qf(r, c);
  }
  store(q, u);
  return net;
}

// Free network of defect d: N has exactly the datum rows E (translations, rotation about z and,
// for d = 5, scale; raw coordinates, which span the same space) as its null space, Q = N^+.
Model free_network(int16 d) {
  load_stations();
  icon = 2;
  kct = d;
  Model net;
  for (int q = 0; q < order; ++q) net.free.push_back(q);
  MatL e = MatL::Zero(d, order);
  for (int t = 0; t < 6; ++t) {
    const Station& s = stations[t];
    e(0, 3 * t) = e(1, 3 * t + 1) = e(2, 3 * t + 2) = 1;
    e(3, 3 * t) = s.y;
    e(3, 3 * t + 1) = -s.x;
    if (d == 5) {
      e(4, 3 * t) = s.x;
      e(4, 3 * t + 1) = s.y;
      e(4, 3 * t + 2) = s.z;
    }
  }
  const MatL eet_inv = (e * e.transpose()).inverse();
  const MatL proj = MatL::Identity(order, order) - e.transpose() * eet_inv * e;
  net.N = proj * random_pd(order, 11) * proj;
  net.u = net.N * random_matrix(order, 1, 12);
  net.G = e;
  store((net.N + e.transpose() * e).inverse() - e.transpose() * eet_inv * eet_inv * e, net.u);
  return net;
}

// h (on all 18 unknowns) and b of a constraint, from the definitions: for the plane the negated
// cofactors of the 4 x 4 determinant of the rows (x, y, z, 1) and b = 100 det.
struct Equation {
  VecL h;
  long double b;
};

Equation equation(int type, const std::vector<int16>& codes, long double distance = 0) {
  Equation eq{VecL::Zero(order), 0};
  std::vector<int> ix;
  for (int16 c : codes) ix.push_back(index_of(c));
  const auto at = [&](int t) { return stations[ix[t] - 1]; };
  if (type == 1) {
    MatL m(4, 4);
    for (int r = 0; r < 4; ++r) m.row(r) << at(r).x, at(r).y, at(r).z, 1.0L;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) {
        MatL minor(3, 3);
        for (int rr = 0, mr = 0; rr < 4; ++rr) {
          if (rr == r) continue;
          for (int cc = 0, mc = 0; cc < 4; ++cc)
            if (cc != c) minor(mr, mc++) = m(rr, cc);
          ++mr;
        }
        const long double cofactor = ((r + c) % 2 ? -1 : 1) * minor.determinant();
        eq.h(3 * (ix[r] - 1) + c) += -cofactor;
      }
    eq.b = 100 * m.determinant();
  } else if (type == 2 || type == 3) {
    const long double dx = at(1).x - at(0).x, dy = at(1).y - at(0).y;
    const long double dz = type == 3 ? at(1).z - at(0).z : 0;
    // The square root is the double-precision one, as everywhere in the adjustment.
    const long double s0 = std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
    const long double g[3] = {dx / s0, dy / s0, dz / s0};
    for (int c = 0; c < (type == 3 ? 3 : 2); ++c) {
      eq.h(3 * (ix[0] - 1) + c) -= g[c];
      eq.h(3 * (ix[1] - 1) + c) += g[c];
    }
    eq.b = 100 * (distance - s0);
  } else {
    eq.h(3 * ix[0] - 1) -= 1;
    eq.h(3 * ix[1] - 1) += 1;
    eq.b = -100 * (at(1).z - at(0).z);
  }
  return eq;
}

VecL current_xs() {
  VecL v(order);
  for (int p = 0; p < order; ++p) v(p) = xs[p + 1];
  return v;
}

MatL current_q() {
  MatL q(order, order);
  for (int p = 0; p < order; ++p)
    for (int c = 0; c < order; ++c) q(p, c) = n[idx(p + 1, c + 1)];
  return q;
}

// xs and Q after the constraints eqs, from the bordered system [N G' H'; G 0 0; H 0 0] on the
// free unknowns: its solution and the leading block of its inverse.
void expect_bordered(const Model& net, const std::vector<Equation>& eqs, long double tolerance) {
  const int f = static_cast<int>(net.free.size()), g = static_cast<int>(net.G.rows());
  const int c = static_cast<int>(eqs.size()), size = f + g + c;
  MatL k = MatL::Zero(size, size);
  VecL rhs = VecL::Zero(size);
  k.topLeftCorner(f, f) = net.N;
  k.block(f, 0, g, f) = net.G;
  k.block(0, f, f, g) = net.G.transpose();
  rhs.head(f) = net.u;
  for (int t = 0; t < c; ++t) {
    for (int q = 0; q < f; ++q) k(f + g + t, q) = k(q, f + g + t) = eqs[t].h(net.free[q]);
    rhs(f + g + t) = eqs[t].b;
  }
  const MatL inv = k.inverse();
  const VecL sol = inv * rhs;
  VecL want_xs = VecL::Zero(order);
  MatL want_q = MatL::Zero(order, order);
  for (int r = 0; r < f; ++r) {
    want_xs(net.free[r]) = sol(r);
    for (int q = 0; q < f; ++q) want_q(net.free[r], net.free[q]) = inv(r, q);
  }
  EXPECT_LE(max_abs(current_xs() - want_xs), tolerance * max_abs(want_xs));
  EXPECT_LE(max_abs(current_q() - want_q), tolerance * max_abs(want_q));
}

void run(const std::string& script) {
  con::open_script(script);
  contest();
}

struct ConstraintUpdate : ::testing::Test {
  void SetUp() override { con::open_script(""); }
  void TearDown() override { reset_globals(); }
  TempDir dir;  // "contest" is written in the current directory
};

struct TypeCase {
  const char* script;
  int type;
  std::vector<int16> codes;
  long double distance;
  const char* record;
};

const TypeCase type_cases[] = {
    {"1\n10\n20\n30\n40\n", 1, {10, 20, 30, 40}, 0, "1\n10 20 30 40\n"},
    {"2\n20\n30\n100.25\n", 2, {20, 30}, 100.25L, "2\n20 30 100.250\n"},
    {"3\n10\n50\n104.9\n", 3, {10, 50}, 104.9L, "3\n10 50 104.900\n"},
    {"4\n30\n50\n", 4, {30, 50}, 0, "4\n30 50\n"},
};

TEST_F(ConstraintUpdate, AgreesWithTheBorderedSystemForEveryType) {
  for (const TypeCase& c : type_cases) {
    SCOPED_TRACE(c.script);
    std::filesystem::remove("contest");
    const Model net = fixed_network();
    run(c.script);
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(dir.read("contest"), c.record);
    // The unknowns held by the datum stay exactly as they were.
    for (int q : {1, 2, 3, 6}) EXPECT_EQ(xs[q], 0.0L);
    expect_bordered(net, {equation(c.type, c.codes, c.distance)}, 1e-13L);
  }
}

TEST_F(ConstraintUpdate, FreeNetworkUpdateKeepsTheDatumConditions) {
  // Coplanarity and equal heights are kept by a change of scale, so they can be tested with a
  // free scale; distances with a fixed scale (defect 4).
  const struct {
    int16 defect;
    TypeCase c;
  } cases[] = {
      {5, type_cases[0]}, {5, {"1\n20\n30\n40\n50\n", 1, {20, 30, 40, 50}, 0, "1\n20 30 40 50\n"}},
      {5, type_cases[3]}, {4, type_cases[1]}, {4, type_cases[2]},
  };
  for (const auto& fc : cases) {
    SCOPED_TRACE(fc.c.script);
    std::filesystem::remove("contest");
    const Model net = free_network(fc.defect);
    run(fc.c.script);
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(dir.read("contest"), fc.c.record);
    // The test's own N^+ of raw coordinates carries errors near 1e-14 of Q.
    expect_bordered(net, {equation(fc.c.type, fc.c.codes, fc.c.distance)}, 1e-12L);
  }
}

// Swapping two points negates D and every coefficient; the update is the same.
TEST_F(ConstraintUpdate, SwappingTwoPlanePointsGivesTheSameUpdate) {
  fixed_network();
  run("1\n20\n30\n40\n50\n");
  const VecL xs1 = current_xs();
  const MatL q1 = current_q();
  for (const char* swapped :
       {"1\n30\n20\n40\n50\n", "1\n20\n30\n50\n40\n", "1\n50\n30\n40\n20\n", "1\n20\n40\n30\n50\n"}) {
    SCOPED_TRACE(swapped);
    fixed_network();
    run(swapped);
    EXPECT_LE(max_abs(current_xs() - xs1), 1e-15L * max_abs(xs1));
    EXPECT_LE(max_abs(current_q() - q1), 1e-15L * max_abs(q1));
  }
}

TEST_F(ConstraintUpdate, DistanceEqualToTheApproximateOneStillMovesTheSolution) {
  const Model net = fixed_network();
  const Equation eq = equation(2, {20, 30}, 100);
  ASSERT_EQ(eq.b, 0.0L);  // s0 = 100 m exactly
  ASSERT_GT(std::fabs(eq.h.dot(current_xs())), 1e-3L);
  run("2\n20\n30\n100\n");
  const VecL now = current_xs();
  EXPECT_LE(std::fabs(eq.h.dot(now)), 1e-15L * eq.h.cwiseAbs().dot(now.cwiseAbs()));
  expect_bordered(net, {eq}, 1e-13L);
}

TEST_F(ConstraintUpdate, ListFileHoldsThreeDecimalsTheUpdateTheTypedValue) {
  fixed_network();
  run("2\n20\n30\n100.0004\n");
  EXPECT_EQ(dir.read("contest"), "2\n20 30 100.000\n");
  // h . xs = 100 (S - s0) = 0.04 cm for the typed S; the listed 100.000 would give 0.
  EXPECT_NEAR(static_cast<double>(equation(2, {20, 30}, 100).h.dot(current_xs())), 0.04, 1e-12);
}

TEST_F(ConstraintUpdate, TwoConstraintsHoldTogether) {
  const Model net = fixed_network();
  run("4\n30\n50\n");
  run("2\n20\n30\n100.25\n");
  EXPECT_EQ(nc, 2);
  EXPECT_EQ(dir.read("contest"), "4\n30 50\n2\n20 30 100.250\n");
  const std::vector<Equation> eqs = {equation(4, {30, 50}), equation(2, {20, 30}, 100.25L)};
  const VecL now = current_xs();
  const MatL q = current_q();
  for (const Equation& eq : eqs) {
    const double b = static_cast<double>(eq.b);
    EXPECT_NEAR(static_cast<double>(eq.h.dot(now)), b, 1e-12 * std::fabs(b));
    const VecL qh = q * eq.h;
    EXPECT_LE(qh.cwiseAbs().maxCoeff(), 1e-15L * max_abs(q) * eq.h.cwiseAbs().sum());
  }
  expect_bordered(net, eqs, 1e-13L);
}


TEST_F(ConstraintUpdate, TypeCodeOutsideOneToFourShowsTheMenuAgain) {
  for (const char* bad : {"7", "0", "5", "-2"}) {
    SCOPED_TRACE(bad);
    std::filesystem::remove("contest");
    fixed_network();
    run(std::string(bad) + "\n4\n30\n50\n");
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(dir.read("contest"), "4\n30 50\n");
    EXPECT_EQ(occurrences(con::script_frames(), "SELECT TYPE OF CONSTRAINT"), 2u);
  }
}

TEST_F(ConstraintUpdate, UnknownStationCodeIsAskedAgain) {
  for (const char* bad : {"61", "15", "0", "-3"}) {
    SCOPED_TRACE(bad);
    std::filesystem::remove("contest");
    fixed_network();
    run("4\n" + std::string(bad) + "\nx30\n50\n");  // x: the key that closes the message
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(dir.read("contest"), "4\n30 50\n");
    EXPECT_EQ(occurrences(con::script_frames(), "The code number you just entered does not correspond"), 1u);
  }
}

struct RefusalCase {
  const char* name;
  int16 defect;  // 0: the fixed datum
  std::vector<std::string> before;
  std::string refused;
  const char* message;
};

const char* const determined_refusal = "This constraint is already determined by the fixed";
const char* const degenerate_refusal = "The points you entered do not define this constraint";
const char* const frame_refusal = "The reference frame of this free network can fulfil";
const char* const distance_refusal = "The distance must be a positive number of metres";

TEST_F(ConstraintUpdate, RefusedConstraintsChangeNothing) {
  const RefusalCase cases[] = {
      {"same constraint twice", 0, {"4\n30\n50\n"}, "4\n30\n50\n", determined_refusal},
      {"implied by those in force", 0, {"4\n30\n50\n", "4\n50\n40\n"}, "4\n30\n40\n", determined_refusal},
      {"distance implied in a free network", 4, {"2\n20\n30\n100.25\n"}, "2\n30\n20\n100.25\n", determined_refusal},
      {"both points fixed", 0, {}, "4\n10\n20\n", determined_refusal},
      {"same point twice, level", 0, {}, "4\n30\n30\n", degenerate_refusal},
      {"same point twice, horizontal", 0, {}, "2\n20\n20\n5\n", degenerate_refusal},
      {"same point twice, spatial", 0, {}, "3\n50\n50\n5\n", degenerate_refusal},
      {"same horizontal position", 0, {}, "2\n20\n60\n5\n", degenerate_refusal},
      {"same point twice, plane", 0, {}, "1\n20\n30\n20\n40\n", degenerate_refusal},
      {"horizontal distance, free scale", 5, {}, "2\n20\n30\n100\n", frame_refusal},
      {"spatial distance, free scale", 5, {}, "3\n10\n50\n104.9\n", frame_refusal},
      {"negative spatial distance", 0, {}, "3\n10\n50\n-5\n", distance_refusal},
      {"zero horizontal distance", 0, {}, "2\n20\n30\n0\n", distance_refusal},
      {"distance beyond any network", 0, {}, "3\n10\n50\n1e400\n", distance_refusal},
      {"distance just beyond 10 000 km", 4, {}, "2\n20\n30\n10000000.001\n", distance_refusal},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("contest");
    if (c.defect)
      free_network(c.defect);
    else
      fixed_network();
    for (const std::string& script : c.before) run(script);
    const std::vector<real> xs0 = xs, n0(n.begin(), n.end());
    const int16 nc0 = nc;
    const std::string list0 = dir.exists("contest") ? dir.read("contest") : "(none)";
    con::open_script(c.refused + "x");  // x closes the message
    EXPECT_FALSE(contest());
    EXPECT_EQ(xs, xs0);
    EXPECT_EQ(std::vector<real>(n.begin(), n.end()), n0);
    EXPECT_EQ(nc, nc0);
    EXPECT_EQ(dir.exists("contest") ? dir.read("contest") : "(none)", list0);
    const std::string& frames = con::script_frames();
    const size_t shown = frames.find(c.message);
    ASSERT_NE(shown, std::string::npos);
  }
}

// The number of independent rows of H in the metric of Q0: the rank of H Q0 H^T, each row
// scaled to a unit diagonal (a row of zero cofactor adds nothing), by its eigenvalues. Implied
// rows leave eigenvalues at the rounding of 80 bits (below 3e-19 here), while every independent
// set of this fixture keeps its smallest above 7e-7; the threshold lies between.
int rank_in_metric(const std::vector<Equation>& rows, const MatL& q0) {
  std::vector<VecL> kept;
  for (const Equation& eq : rows) {
    const long double cofactor = eq.h.dot(q0 * eq.h);
    if (cofactor > 0) kept.push_back(eq.h / std::sqrt(cofactor));
  }
  if (kept.empty()) return 0;
  MatL scaled(kept.size(), q0.cols());
  for (size_t r = 0; r < kept.size(); ++r) scaled.row(r) = kept[r].transpose();
  const MatL gram = scaled * q0 * scaled.transpose();
  const VecL values = Eigen::SelfAdjointEigenSolver<MatL>(gram).eigenvalues();
  return static_cast<int>((values.array() > 1e-9L).count());
}

struct Candidate {
  int type;
  std::vector<int16> codes;
  std::string distance;  // m, as typed (types 2 and 3)
  std::string script() const {
    std::string text = std::to_string(type) + "\n";
    for (int16 c : codes) text += std::to_string(c) + "\n";
    return text + (distance.empty() ? "" : distance + "\n");
  }
  Equation row() const {
    return equation(type, codes, distance.empty() ? 0 : std::strtold(distance.c_str(), nullptr));
  }
};

// Every constraint of the given types on the six stations, the types interleaved: heights and
// distances on every pair, planes on every four points; a distance is the approximate one plus
// 1 cm. A horizontal distance between 20 and 60, which share their position, defines nothing.
std::vector<Candidate> every_constraint(const std::vector<int>& types) {
  std::vector<std::vector<int16>> pairs, quads;
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) {
      pairs.push_back({stations[a].code, stations[b].code});
      for (int c = b + 1; c < 6; ++c)
        for (int d = c + 1; d < 6; ++d)
          quads.push_back({stations[a].code, stations[b].code, stations[c].code, stations[d].code});
    }
  std::vector<Candidate> out;
  for (size_t t = 0; t < pairs.size(); ++t)
    for (int type : types) {
      const std::vector<int16>& codes = type == 1 ? quads[t] : pairs[t];
      const Station& p = stations[index_of(codes[0]) - 1];
      const Station& q = stations[index_of(codes[1]) - 1];
      const long double dz = type == 3 ? q.z - p.z : 0;
      const long double s = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + dz * dz);
      if (type == 2 && s == 0) continue;
      char typed[32] = "";
      if (type == 2 || type == 3) std::snprintf(typed, sizeof typed, "%.3Lf", s + 0.01L);
      out.push_back({type, codes, typed});
    }
  return out;
}

// Chains of constraints of every type, in both datums, until no freedom is left: each one is
// accepted exactly when its row raises the rank of H Q0 H^T of the rows accepted before it, with
// Q0 the cofactor matrix of the first solution; then a second pass over every constraint is
// refused throughout. Accepting an implied constraint (its cofactor only the rounding residue of
// the earlier updates) would add a degree of freedom that does not exist.
TEST_F(ConstraintUpdate, ChainsAcceptExactlyTheConstraintsThatRaiseTheRank) {
  const struct {
    const char* name;
    int16 defect;  // 0: the fixed datum
    std::vector<int> types;
    int accepted;  // by hand: the freedom that the types can take from the network
  } cases[] = {
      // 14 free unknowns; no constraint type can turn the network about the vertical through
      // station 10, the only point fixed in plan.
      {"fixed coordinates", 0, {4, 2, 3, 1}, 13},
      // 18 unknowns less the datum defect 4: the constraints fix every relative position.
      {"free network, fixed scale", 4, {4, 2, 3, 1}, 14},
      // Planes and equal heights, which a change of scale keeps, with a free scale. Both hold
      // under every shift of the points in plan by an area-keeping affine map of x, y and z
      // with all heights moved alike (8 directions, the datum's translations and rotation among
      // them), so they can fix 18 - 8 = 10; no change of the datum is a combination of them.
      {"free network, free scale", 5, {4, 1}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("contest");
    if (c.defect)
      free_network(c.defect);
    else
      fixed_network();
    const MatL q0 = current_q();
    std::vector<Equation> rows;
    int rank = 0;  // of the rows accepted
    const std::vector<Candidate> all = every_constraint(c.types);
    for (int pass = 1; pass <= 2; ++pass)
      for (const Candidate& cand : all) {
        SCOPED_TRACE(cand.script());
        const Equation eq = cand.row();
        std::vector<Equation> with = rows;
        with.push_back(eq);
        const int rank_with = rank_in_metric(with, q0);
        const bool raises = rank_with > rank;
        if (raises) rank = rank_with;
        const int16 nc0 = nc;
        con::open_script(cand.script() + "x");  // x closes a refusal's message
        EXPECT_EQ(contest(), raises);
        EXPECT_EQ(nc, nc0 + (raises ? 1 : 0));
        if (raises)
          rows.push_back(eq);
        else
          EXPECT_NE(con::script_frames().find(determined_refusal), std::string::npos);
        if (pass == 2) {
          EXPECT_FALSE(raises);
        }
      }
    EXPECT_EQ(static_cast<int>(rows.size()), c.accepted);
    EXPECT_EQ(nc, c.accepted);
    // Every accepted constraint holds, and Q has no freedom left along it.
    const VecL now = current_xs();
    const MatL q = current_q();
    for (const Equation& eq : rows) {
      const long double size = std::fabs(eq.b) + eq.h.cwiseAbs().dot(now.cwiseAbs());
      EXPECT_LE(std::fabs(eq.h.dot(now) - eq.b), 1e-12L * size);
      EXPECT_LE((q * eq.h).cwiseAbs().maxCoeff(), 1e-13L * max_abs(q0) * eq.h.cwiseAbs().sum());
    }
  }
}

TEST_F(ConstraintUpdate, ListFileThatCannotBeOpenedIsAFailure) {
  fixed_network();
  std::filesystem::create_directory("contest");
  const std::vector<real> xs0 = xs;
  con::open_script("4\n30\n50\n");
  EXPECT_THROW(contest(), Failure);
  EXPECT_EQ(nc, 0);
  EXPECT_EQ(xs, xs0);
}

// The plane's coefficients, formed from differences to the first point, are the negated
// cofactors of the 4 x 4 determinant; four points on one straight line define no constraint.
TEST(ConstraintEquation, PlaneCoefficientsAreTheNegatedCofactors) {
  load_stations();
  const std::array<int16, 5> ix = {0, 1, 2, 3, 4};
  Constraint c;
  ASSERT_TRUE(form_constraint(1, ix, 0, c));
  const Equation want = equation(1, {10, 20, 30, 40});
  ASSERT_EQ(c.nh, 12);
  for (int16 k = 1; k <= 12; ++k) {
    EXPECT_EQ(c.icor[k], k);
    EXPECT_NEAR(static_cast<double>(c.h[k]), static_cast<double>(want.h(k - 1)), 1e-12 * max_abs(want.h));
  }
  const double b = static_cast<double>(want.b);
  EXPECT_NEAR(static_cast<double>(c.b), b, 1e-10 * std::fabs(b));
  reset_globals();
}

TEST(ConstraintEquation, CollinearPointsDefineNoPlane) {
  reset_globals();
  n1 = 4;
  x = {0, 1000, 0, 0, 0};
  y = {0, 2000, 0, 0, 0};
  z = {0, 300, 0, 0, 0};
  for (int t = 2; t <= 4; ++t) {  // steps of 0.1, 0.7, 0.3: not exact in binary
    x[t] = x[1] + 0.1L * (t - 1);
    y[t] = y[1] + 0.7L * (t - 1);
    z[t] = z[1] + 0.3L * (t - 1);
  }
  Constraint c;
  ASSERT_TRUE(form_constraint(1, {0, 1, 2, 3, 4}, 0, c));
  EXPECT_EQ(judge_constraint(c, 1), Refusal::degenerate);
  z[4] += 0.001L;  // one millimetre off the line: a proper constraint, accepted with Q = I
  n2 = 12;
  n2v = 78;
  n.assign(n2v + 1, 0);
  for (long p = 1; p <= n2; ++p) n[idx(p, p)] = 1;
  ASSERT_TRUE(form_constraint(1, {0, 1, 2, 3, 4}, 0, c));
  real d = 0;
  for (int16 k = 1; k <= c.nh; ++k) d += c.h[k] * c.h[k];
  EXPECT_EQ(judge_constraint(c, d), Refusal::none);
  reset_globals();
}

}  // namespace
