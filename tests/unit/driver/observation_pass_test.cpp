// The observation pass: numbering of the unknowns, scratch records, packed normal equations,
// elimination of the orientation unknowns and the datum defect.
#include <gtest/gtest.h>

#include <cstring>

#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "state/scratch.h"
#include "in_process.h"
#include "matrix80.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

struct ObsPassTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { reset_globals(); }
  void TearDown() override { reset_globals(); }

  void run_pass(const std::string& cor, const std::string& obn) {
    dir.write("NET.cor", cor);
    dir.write("NET.obn", obn);
    prepare_project("NET");
  }
};

const char* const triangle = "1 0 0 100\n2 0 100 100\n3 100 0 100\n";

TEST_F(ObsPassTest, OneDirectionSetNumbersItsOrientationAfterTheCoordinates) {
  run_pass(triangle, "1 2 5 0.0 10 1 0 0\n1 3 5 100.0 10 1 0 0\n1 2 5 0.0005 10 1 0 0\n");
  EXPECT_EQ(nu, 10);
  EXPECT_EQ(nn, 55);
  EXPECT_EQ(n.size(), 46u) << "n holds the coordinate block; the orientation row is kept by its set";
  // 1 -> 2 runs along +y and 1 -> 3 along +x, so each direction has a zero coefficient on one
  // axis of both its stations: the row keeps x1, y1, x2 and y3, not y2 (5) and x3 (7).
  EXPECT_EQ(set_unknowns[1], (std::vector<int16>{1, 2, 4, 8}));
  ASSERT_EQ(set_row[1].size(), 4u);
  for (real v : set_row[1]) EXPECT_NE(v, 0);
  EXPECT_NEAR(set_diagonal[1], 3 / 100.0L, 1e-18L) << "three directions of 10 cc, coefficient -1 each";
  EXPECT_EQ(l[1], 3);
  EXPECT_EQ(iflag, 5);  // directions only: translations, rotation and scale
  ScratchFiles scratch(ScratchFiles::Mode::read);
  const int16 expected[3][5] = {{1, 2, 4, 5, 10}, {1, 2, 7, 8, 10}, {1, 2, 4, 5, 10}};
  for (const auto& row : expected) {
    ASSERT_TRUE(scratch.read());
    for (int c = 0; c < 5; ++c) EXPECT_EQ(icren[c + 1], row[c]);
    EXPECT_EQ(a[5], -1.0L);
    EXPECT_EQ(a[6], 0.0L);
    EXPECT_EQ(iadr[iadr_ordinal], 1);
    EXPECT_EQ(iadr[iadr_code], 1);
    EXPECT_EQ(iadr[iadr_third], 5);
  }
  EXPECT_FALSE(scratch.read());
  scratch.close();
  // The orientation comes from the first direction of the set: its misclosure is zero, the
  // second reading differs from the first by 5 cc.
  ScratchFiles again(ScratchFiles::Mode::read);
  ASSERT_TRUE(again.read());
  EXPECT_EQ(r, 0.0L);
  again.read();
  EXPECT_NEAR(static_cast<double>(r), 0.0, 1e-6);
  again.read();
  EXPECT_NEAR(static_cast<double>(r), 5.0, 1e-6);  // observed minus computed
  EXPECT_TRUE(dir.exists("tempora5"));
  clean_up(true);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1"}));
}

TEST_F(ObsPassTest, ScratchRecordsHaveTheirFixedSizes) {
  run_pass(triangle, "1 2 5 0.0 10 1 0 0\n1 3 0 100.0 1 3 0 0\n2 3 0 0.5 1 6 0 0\n");
  EXPECT_EQ(dir.read("tempora2").size(), 3u * 70);
  EXPECT_EQ(dir.read("tempora3").size(), 3u * 12);
  EXPECT_EQ(dir.read("tempora4").size(), 3u * 22);
  std::string text = dir.read("tempora1");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  // six decimals a value: misclosure of the distance 100 - 100 = 0 cm, m.s.e., observed value
  EXPECT_NE(text.find("\n0.000000 1.000000 100.000000\n"), std::string::npos) << text;
  clean_up(true);
}

// Scratch files that are not those the pass wrote stop a reading pass instead of being read
// outside the arrays (an unknown or a set this run does not have, an unknown code) or giving
// other statistics (a record missing or added).
TEST_F(ObsPassTest, ScratchFilesThatAreNotThoseOfTheRunAreRefused) {
  run_pass(triangle, "1 2 5 0.0 10 1 0 0\n1 3 0 100.0 1 3 0 0\n2 3 0 0.5 1 6 0 0\n");
  const auto read_all = [] {
    ScratchFiles scratch(ScratchFiles::Mode::read);
    int records = 0;
    while (scratch.read()) ++records;
    return records;
  };
  ASSERT_EQ(read_all(), 3);
  const int16 huge = 32767, none = 0, code9 = 9, set2 = 2;
  struct Change {
    const char* file;
    long offset;      // of the int16 to overwrite; -1: cut the last record; -2: one record more
    int16 value;
    const char* what;
  } changes[] = {
      {"tempora4", 2, huge, "the first unknown of a direction beyond the coordinates"},
      {"tempora4", 22 + 2, none, "unknown 0 of the distance"},
      {"tempora3", 8, code9, "an observation code 9"},
      {"tempora3", 6, set2, "a direction of a second set in a project of one"},
      {"tempora1", -1, 0, "a line of the text file missing"},
      {"tempora2", -1, 0, "the coefficients of the last observation missing"},
      {"tempora4", -2, 0, "a record of unknowns more"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::string kept = dir.read(change.file);
    std::string text = kept;
    if (change.offset >= 0)
      std::memcpy(&text[change.offset], &change.value, sizeof change.value);
    else if (change.offset == -1)
      text.erase(std::string(change.file) == "tempora1" ? text.rfind('\n', text.size() - 2) + 1 : text.size() - 70);
    else
      text += text.substr(0, 22);
    dir.write(change.file, text);
    EXPECT_THROW(read_all(), Failure);
    dir.write(change.file, kept);
  }
  EXPECT_EQ(read_all(), 3);
  clean_up(true);
}

TEST_F(ObsPassTest, WithoutDirectionsNoTempora5AndTheCoordinateBlockIsTheWholeMatrix) {
  run_pass(triangle, "1 2 0 100.01 1 3 0 0\n1 3 0 100.0 1 3 0 0\n");
  EXPECT_FALSE(dir.exists("tempora5"));
  EXPECT_EQ(nu, n2);
  EXPECT_EQ(iflag, 6);
  clean_up(true);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1"}));
}

TEST_F(ObsPassTest, DatumDefectFollowsTheObservationTypes) {
  struct Case {
    std::string obn;
    int16 iflag;
  } cases[] = {
      {"1 2 5 0.0 10 1 0 0\n1 3 5 100.0 10 1 0 0\n1 2 0 100.0 1 3 0 0\n", 4},
      {"1 2 0 0.5 1 6 0 0\n2 3 0 0.5 1 6 0 0\n", 5},
      {"1 2 0 100.0 1 4 0 0\n1 3 0 100.0 1 4 0 0\n", 6},
      {"1 2 0 100.0 1 3 0 0\n1 2 3 100.0 10 2 0 0\n", 4},
      {"1 2 0 100.0 10 5 1.5 1.5\n1 3 0 100.0 10 5 1.5 1.5\n", 5},
  };
  for (const auto& c : cases) {
    reset_globals();
    run_pass(triangle, c.obn);
    EXPECT_EQ(iflag, c.iflag) << c.obn;
    clean_up(true);
  }
}

TEST_F(ObsPassTest, HeightDifferenceTouchesTwoDiagonalsAndOneOffDiagonalElement) {
  // Stations 1 and 3 only, with the indices 1 and 2: z1 is unknown 3, z3 unknown 6.
  run_pass("1 0 0 100\n3 100 0 100\n", "1 3 0 0.5 2 6 0 0\n1 3 0 0.4 2 6 0 0\n");
  // Two equal observations with weight 1/4 each: z1,z1 and z3,z3 get 2 * 1/4, z3,z1 gets -1/2.
  for (long p = 1; p <= n2v; ++p) {
    real expected = 0;
    if (p == idx(3, 3) || p == idx(6, 6)) expected = 0.5L;
    if (p == idx(6, 3)) expected = -0.5L;
    EXPECT_EQ(n[p], expected) << "position " << p;
  }
  // u = sum a r / s^2 with r = 50 cm and 40 cm: u(z1) = -(50 + 40)/4, u(z3) = +(50 + 40)/4
  EXPECT_NEAR(static_cast<double>(u[3]), -22.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(u[6]), 22.5, 1e-12);
  clean_up(true);
}

// The elimination of the orientation unknowns equals the Schur complement of the full system.
TEST_F(ObsPassTest, OrientationEliminationIsTheSchurComplement) {
  run_pass("1 0 0 100\n2 0 100 100\n3 100 0 100\n4 120 130 100\n",
           "1 2 5 0.0 10 1 0 0\n1 3 5 100.0 10 1 0 0\n1 4 5 47.0 10 1 0 0\n"
           "4 1 6 0.0 10 1 0 0\n4 2 6 80.0 10 1 0 0\n4 3 6 161.0 10 1 0 0\n"
           "1 4 0 177.0 1 3 0 0\n2 3 0 141.4 1 3 0 0\n");
  // Rebuild the full normal equations from the scratch records.
  MatL A = MatL::Zero(8, nu);
  VecL w(8), rr(8);
  ScratchFiles scratch(ScratchFiles::Mode::read);
  for (int t = 0; scratch.read(); ++t) {
    int ni = iadr[iadr_code] == 1 ? 5 : 4;
    for (int c = 1; c <= ni; ++c) A(t, icren[c] - 1) = a[c];
    w(t) = 1 / (s * s);
    rr(t) = r;
  }
  scratch.close();
  MatL N = A.transpose() * w.asDiagonal() * A;
  VecL U = A.transpose() * w.asDiagonal() * rr;
  MatL Noo = N.bottomRightCorner(nd, nd);
  MatL Nxo = N.topRightCorner(n2, nd);
  MatL reduced = N.topLeftCorner(n2, n2) - Nxo * Noo.inverse() * Nxo.transpose();
  VecL ureduced = U.head(n2) - Nxo * Noo.inverse() * U.tail(nd);
  const double scale = static_cast<double>(max_abs(reduced));
  for (int p = 1; p <= n2; ++p) {
    EXPECT_NEAR(static_cast<double>(u[p]), ureduced(p - 1), 1e-9 * static_cast<double>(max_abs(ureduced)) + 1e-12);
    for (int q = 1; q <= p; ++q)
      EXPECT_NEAR(static_cast<double>(n[idx(p, q)]), reduced(p - 1, q - 1), 1e-12 * scale) << p << "," << q;
  }
  // The orientation rows stay as they were assembled, and the orientation block is diagonal.
  for (int d = 1; d <= nd; ++d) {
    const std::vector<real> row = orientation_row(static_cast<int16>(d));
    for (int p = 1; p <= n2; ++p) EXPECT_NEAR(static_cast<double>(row[p]), N(n2 + d - 1, p - 1), 1e-12 * scale);
    for (int e = 1; e < d; ++e) EXPECT_EQ(N(n2 + d - 1, n2 + e - 1), 0);
    EXPECT_NEAR(static_cast<double>(set_diagonal[d]), N(n2 + d - 1, n2 + d - 1), 1e-12 * scale);
  }
  clean_up(true);
}

}  // namespace
