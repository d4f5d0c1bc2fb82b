// Unit tests of the results report: the header, the coordinate table, the accuracy section and
// the Newton solver it uses. The report is captured in memory and compared byte for byte with
// texts assembled from the report's quoted formats and values worked out by hand (column
// positions, square roots, closed-form eigenvalues); the worked example station is the one
// published with the accuracy section. Error-ellipsoid axes of random blocks are checked by a
// property: the direction read back from the printed angles is an eigenvector of the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "state/globals.h"
#include "report/report.h"

namespace geofit {
namespace {

// Points fptr6 at a memory stream for the lifetime of the object; text() closes it.
class Capture {
 public:
  Capture() { fptr6 = open_memstream(&buf_, &len_); }
  ~Capture() {
    if (fptr6 != nullptr) std::fclose(fptr6);
    fptr6 = nullptr;
    std::free(buf_);
  }
  std::string text() {
    std::fclose(fptr6);
    fptr6 = nullptr;
    return std::string(buf_, len_);
  }

 private:
  char* buf_ = nullptr;
  size_t len_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

const std::string rule85 = std::string(85, '_') + "\n\n";
const std::string rule78 = std::string(78, '_') + "\n\n";

// ---------------------------------------------------------------------------------------------
// first_label

// The header with the reference-frame part (from R7 to the end of R13) passed in.
std::string header_text(const std::string& name_field, const std::string& frame) {
  return rule85 +
         " ADJUSTMENT OF 3D SURVEYING NETWORK IN A LOCAL CARTESIAN (Oxyz) COORDINATE SYSTEM  \n\n"
         "  - the z vertical axis concides with the direction of the local gravity vector             \n"
         "  - the xy plane        concides with the local horizontal plane in the network area       \n"
         "  - the instrument's levelling errors are not estimated through the math model       \n" +
         rule85 + " (*) PROJECT NAME: " + name_field +
         "                                                     \n" + frame + rule78 +
         "  Internal code numbers for the identification of the observation type:\n\n"
         "   1:  horizontal direction\n"
         "   2:  horizontal angle\n"
         "   3:  horizontal distance\n"
         "   4:  spatial (3d) distance\n"
         "   5:  zenith angle\n"
         "   6:  height differences\n"
         "\n" +
         rule78 +
         " 1. FIRST SOLUTION (No Geometrical constraint has been tested)\n\n\n"
         " 1.1 SOLUTION OF THE NORMAL EQUATIONS:\n\n"
         "  Station          Approximate  Coordinates               Corrections\n"
         "                     Adjusted Coordinates\n"
         "                 X            Y            Z         dX      dY       dZ\n"
         "                (m)          (m)          (m)       (cm)    (cm)     (cm)\n\n";
}

std::string run_first_label() {
  Capture cap;
  first_label();
  return cap.text();
}

class ReportHeader : public ::testing::Test {
 protected:
  void SetUp() override { reset_globals(); }
  void TearDown() override { reset_globals(); }
  void fix(std::initializer_list<std::pair<int, int>> points) {
    icon = 1;
    total_number_of_fix_points = 0;
    for (const auto& [code, type] : points) {
      ++total_number_of_fix_points;
      fix_point[total_number_of_fix_points] = static_cast<int16>(code);
      fix_cor[total_number_of_fix_points] = static_cast<int16>(type);
    }
  }
  // The text between R7 and R13.
  static std::string frame_part(const std::string& text) {
    const std::string r7 = " (*) REFERENCE FRAME DEFINITION:";
    const auto from = text.find(r7) + r7.size();
    return text.substr(from, text.find("     The rank deficiency") - from);
  }
};

TEST_F(ReportHeader, InnerConstraintsWholeHeaderByteForByte) {
  projectname = "NET12";  // 5 letters: 3 leading spaces in the 8-character field
  icon = 2;
  iflag = 4;
  EXPECT_EQ(run_first_label(),
            header_text("   NET12", " (*) REFERENCE FRAME DEFINITION: Inner Constraints (FREE NETWORK)       \n"
                                    "\n     The rank deficiency in this network is: 4\n"));
}

TEST_F(ReportHeader, PointOneXyzAndPointSevenZMakeA104CharacterLine) {
  projectname = "TEST";
  fix({{1, 7}, {7, 3}});
  iflag = 5;  // the network's own defect, also with fixed coordinates
  const std::string fixed_line =
      "                                 Fixed points:   1xyz  7z  " + std::string(45, ' ');
  ASSERT_EQ(fixed_line.size(), 104u);
  EXPECT_EQ(run_first_label(),
            header_text("    TEST", " (*) REFERENCE FRAME DEFINITION: Fixed Coordinates                       \n" +
                                       fixed_line + "\n\n     The rank deficiency in this network is: 5\n"));
}

TEST_F(ReportHeader, FixedPointsLineIsFilledTo104CharactersForTwoToNinePoints) {
  projectname = "P";
  const char* letters[8] = {"", "x  ", "y  ", "z  ", "xy ", "xz ", "yz ", "xyz"};
  for (int count = 2; count <= 9; ++count) {
    icon = 1;
    total_number_of_fix_points = 0;
    std::string points;
    for (int t = 1; t <= count; ++t) {
      const int code = 10 * t, type = 1 + (t - 1) % 7;
      fix_point[t] = static_cast<int16>(code);
      fix_cor[t] = static_cast<int16>(type);
      ++total_number_of_fix_points;
      points.append(" ").append(std::to_string(code)).append(letters[type]);  // "%3d" of 2 digits
    }
    const std::string line = "                                 Fixed points: " + points;
    EXPECT_EQ(frame_part(run_first_label()),
              " Fixed Coordinates                       \n" + line + std::string(104 - line.size(), ' ') +
                  "\n\n")
        << count << " points";
    EXPECT_EQ(line.size() + (57 - 6 * count), 104u);
  }
}

TEST_F(ReportHeader, OnePointIsEndedByTheRankDeficiencyLine) {
  projectname = "P";
  fix({{123, 4}});
  EXPECT_EQ(frame_part(run_first_label()),
            " Fixed Coordinates                       \n"
            "                                 Fixed points: 123xy \n");
}

TEST_F(ReportHeader, OtherDatumOptionWritesNoDefinition) {
  projectname = "ABCDEFGH";
  icon = 3;
  iflag = 7;
  EXPECT_EQ(run_first_label(),
            header_text("ABCDEFGH", " (*) REFERENCE FRAME DEFINITION:\n     The rank deficiency in this network is: 7\n"));
}

// ---------------------------------------------------------------------------------------------
// wri_cor

class ReportTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_globals();
    n1 = 2;
    idst = {0, 12, 345};
    x = {0, 10, -1234.5};
    y = {0, 20, 0.25};
    z = {0, 30, 99.9999};
    xf = yf = zf = {0, -7, -7};  // stale values of an earlier solution
    xs = {0, 50, -1.5, 0.004, 12.345, -0.5, 250};
  }
  void TearDown() override { reset_globals(); }
  std::string run() {
    Capture cap;
    wri_cor();
    return cap.text();
  }
};

// The second line of station 2 placed by columns: adjusted coordinates in 8 .. 46, dX in
// 49 .. 56, dY in 58 .. 65, dZ in 67 .. 74, absent corrections blank, no trailing blanks.
std::string second_line_by_columns(int mask) {
  std::string line = "           -1234.377        0.245      102.500";  // 46 characters
  const char* field[3] = {"   12.35", "   -0.50", "  250.00"};
  const size_t column[3] = {49, 58, 67};
  for (int c = 0; c < 3; ++c) {
    if (mask & (1 << c)) continue;
    line.resize(column[c] - 1, ' ');
    line += field[c];
  }
  return line + "\n";
}

TEST_F(ReportTable, InnerConstraintsWriteBothLinesWithAllCorrections) {
  icon = 2;
  kct = 4;
  nfs[1] = 1;  // not consulted with inner constraints
  nfs[2] = 5;
  EXPECT_EQ(run(),
            "\n"
            "   12         10.000       20.000       30.000\n"
            "              10.500       19.985       30.000     50.00    -1.50     0.00\n"
            "\n"
            "  345      -1234.500        0.250      100.000\n" +
                second_line_by_columns(0));
  // 50 cm on x = 10 m; the cm are turned into m for the adjusted coordinates.
  EXPECT_EQ(xf[1], 10.5L);
  EXPECT_NEAR(yf[1], 19.985L, 1e-15L);
  EXPECT_NEAR(zf[2], 102.4999L, 1e-13L);
}

TEST_F(ReportTable, FixedCoordinatesLeaveTheirColumnsBlank) {
  for (int mask = 0; mask < 8; ++mask) {
    icon = 1;
    kct = 0;
    nfs.fill(0);
    nfs[++kct] = 2;  // station 1 fixed in y throughout
    for (int c = 0; c < 3; ++c) {
      if (mask & (1 << c)) nfs[++kct] = static_cast<int16>(4 + c);
    }
    if (mask == 7) xs[4] = xs[5] = xs[6] = 0;  // a fully fixed station has no corrections
    const auto lines = lines_of(run());
    const std::string first = "  345      -1234.500        0.250      100.000";
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "              10.500       19.985       30.000     50.00              0.00");
    EXPECT_EQ(lines[4], first) << "mask " << mask;
    if (mask == 7) {
      EXPECT_EQ(lines.size(), 5u);
      EXPECT_EQ(xf[2], x[2]);
      EXPECT_EQ(yf[2], y[2]);
      EXPECT_EQ(zf[2], z[2]);
    } else {
      ASSERT_EQ(lines.size(), 6u);
      EXPECT_EQ(lines[5] + "\n", second_line_by_columns(mask)) << "mask " << mask;
    }
  }
}

TEST_F(ReportTable, FixedYLeavesTenBlanksBetweenDxAndDz) {
  icon = 1;
  kct = 1;
  nfs[1] = 5;
  const auto lines = lines_of(run());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "           -1234.377        0.245      102.500     12.35            250.00");
  EXPECT_EQ(lines[5].substr(56, 10), std::string(10, ' '));
}

// ---------------------------------------------------------------------------------------------
// soleq

TEST(ReportSoleq, ConvergesToTheRootsOfAFactoredCubic) {
  // (x - 1)(x - 2)(x - 3) = x^3 - 6x^2 + 11x - 6
  struct Case {
    real start, root;
  };
  const Case cases[] = {{10, 3}, {0, 1}, {-50, 1}, {2.1L, 2}, {3, 3}};
  for (const auto& c : cases) EXPECT_NEAR(soleq(-6, 11, -6, c.start, 1e-8L), c.root, 1e-12L) << c.start;
}

TEST(ReportSoleq, ZeroSlopeReturnsOne) {
  // x^3 - 3x has a zero slope at x = -1 (and is 2 there).
  EXPECT_EQ(soleq(0, -3, 0, -1, 1e-8L), 1.0L);
}

TEST(ReportSoleq, EndsOnACycle) {
  // Newton on x^3 - 2x + 2 from 0 alternates exactly between 0 and 1 and never meets the test.
  const real v = soleq(0, -2, 2, 0, 1e-8L);
  EXPECT_TRUE(v == 0 || v == 1) << v;
}

// ---------------------------------------------------------------------------------------------
// ellxyz

struct Block {
  real xx, yy, zz, xy, xz, yz;  // covariances, cm^2
};
const Block example = {4, 3, 2, 1, 0.5L, 0.3L};

class ReportAccuracy : public ::testing::Test {
 protected:
  void SetUp() override { reset_globals(); }
  void TearDown() override { reset_globals(); }

  // Stations 1 .. count with codes 4, 5, ...; every cofactor outside the station blocks holds a
  // value that would show if it were read. Station s gets block b scaled by 1/scale.
  void stations(int count) {
    n1 = static_cast<int16>(count);
    n2 = static_cast<int16>(3 * count);
    idst.assign(count + 1, 0);
    for (int s = 1; s <= count; ++s) idst[s] = static_cast<int16>(3 + s);
    n.assign(packed_size(n2) + 1, 77.7L);
    ndf = 5;
    sa2 = 1;
  }
  void block(int s, const Block& b, real scale = 1) {
    const long ix = 3 * s - 2, iy = ix + 1, iz = ix + 2;
    n[idx(ix, ix)] = b.xx / scale;
    n[idx(iy, iy)] = b.yy / scale;
    n[idx(iz, iz)] = b.zz / scale;
    n[idx(iy, ix)] = b.xy / scale;
    n[idx(iz, ix)] = b.xz / scale;
    n[idx(iz, iy)] = b.yz / scale;
  }
  void fixed(std::initializer_list<int> unknowns) {
    icon = 1;
    kct = 0;
    for (int p : unknowns) nfs[++kct] = static_cast<int16>(p);
  }
  std::string run() {
    Capture cap;
    ellxyz();
    return cap.text();
  }
  // One station (code 4) with block b and no coordinate fixed.
  std::string single(const Block& b) {
    stations(1);
    block(1, b);
    icon = 2;
    return run();
  }
};

const std::string matrix_heading = "              COVARIANCE MATRIX (mm**2)\n";
const std::string ellipsoid_heading =
    "\n"
    "              ERROR ELLIPSOID\n\n"
    "                  semiaxes         length             orientation\n"
    "                                    (mm)                 (grad)\n"
    "                                                azimuth      vertical angle\n";
const std::string ellipses_heading =
    "\n\n"
    "              ERROR ELLIPSES\n"
    "              (projection of the ellipsoid on the 3 planes - xy,xz,yz)\n"
    "\n"
    "                                      xy            xz            yz"
    "\n"
    "                semiaxes(mm)\n";
const std::string azimuth_heading = "               azimuth(grad)\n";

// The published worked example: matrix, ellipsoid and ellipses of an unfixed station.
const std::string example_text =
    "\n Point:  5\n\n" + matrix_heading +
    "              C(x,x)=   400.000\n"
    "              C(x,y)=   100.000    C(y,y)=   300.000\n"
    "              C(x,z)=    50.000    C(y,z)=    30.000    C(z,z)=   200.000\n" +
    ellipsoid_heading +
    "                     a             21.78        64.8024          13.3382\n"
    "                     b             15.43       164.9968         200.9142\n"
    "                     c             13.70        69.2889         313.3704\n" +
    ellipses_heading +
    "                     a              21.49         20.29         17.56\n"
    "                     b              15.43         13.72         13.85\n" +
    azimuth_heading + "                     G              64.7584       85.2416       82.7979\n";

TEST_F(ReportAccuracy, WorkedExampleByteForByte) {
  stations(2);
  block(1, {1, 1, 1, 0, 0, 0});
  block(2, example);
  fixed({1, 2, 3});  // station 1 fixed in x, y and z writes nothing
  EXPECT_EQ(run(), example_text);
}

TEST_F(ReportAccuracy, InnerConstraintsGiveEveryStationAllThreeParts) {
  stations(2);
  block(1, example);
  block(2, example);
  icon = 2;
  kct = 4;
  nfs[1] = 4;  // not consulted with inner constraints
  std::string first = example_text;
  first.replace(first.find("Point:  5"), 9, "Point:  4");
  EXPECT_EQ(run(), first + example_text);
}

TEST_F(ReportAccuracy, CofactorsAreScaledByTheVarianceFactorOnlyWithRedundancy) {
  stations(2);
  block(2, example, 4);  // cofactors a quarter of the example's covariances (exact in binary)
  fixed({1, 2, 3});
  sa2 = 4;
  EXPECT_EQ(run(), example_text);
  block(2, example);
  ndf = 0;  // no a-posteriori variance: the cofactors are printed as they stand
  sa2 = 123;
  EXPECT_EQ(run(), example_text);
}

TEST_F(ReportAccuracy, FixedCoordinatesSelectTheMatrixVariantAndTheRemainingEllipse) {
  struct Case {
    std::vector<int> fixed;  // unknown numbers of station 2 (x 4, y 5, z 6)
    std::string text;        // everything after " Point:  5"
  };
  const std::string x_const = "(the coordinate x remains constant)\n";
  const std::string y_const = "(the coordinate y remains constant)\n";
  const std::string z_const = "(the coordinate z remains constant)\n";
  const Case cases[] = {
      {{4},
       "\n" + x_const + "\n\n" + matrix_heading +
           "              C(x,x)=   -   \n"
           "              C(x,y)=   -       C(y,y)=   300.000\n"
           "              C(x,z)=   -       C(y,z)=    30.000     C(z,z)=   200.000\n" +
           ellipses_heading +
           "                     a                                            17.56\n"
           "                     b                                            13.85\n" +
           azimuth_heading + "                     G                                            82.7979\n"},
      {{5},
       "\n" + y_const + "\n\n" + matrix_heading +
           "              C(x,x)=   400.000\n"
           "              C(x,y)=      -       C(y,y)=    -   \n"
           "              C(x,z)=    50.000    C(y,z)=    -        C(z,z)=   200.000\n" +
           ellipses_heading +
           "                     a                             20.29               \n"
           "                     b                             13.72               \n" +
           azimuth_heading + "                     G                             85.2416            \n"},
      {{6},
       "\n" + z_const + "\n\n" + matrix_heading +
           "              C(x,x)=   400.000\n"
           "              C(x,y)=   100.000    C(y,y)=   300.000\n"
           "              C(x,z)=      -       C(y,z)=      -        C(z,z)=   -   \n" +
           ellipses_heading +
           "                     a              21.49                              \n"
           "                     b              15.43                              \n" +
           azimuth_heading + "                     G              64.7584                        \n"},
      {{5, 4},
       "\n" + x_const + y_const + "\n\n" + matrix_heading +
           "              C(x,x)=   -   \n"
           "              C(x,y)=   -       C(y,y)=   -   \n"
           "              C(x,z)=   -       C(y,z)=   -       C(z,z)=   200.000\n"},
      {{6, 4},
       "\n" + x_const + z_const + "\n\n" + matrix_heading +
           "              C(x,x)=   -   \n"
           "              C(x,y)=   -       C(y,y)=   300.000\n"
           "              C(x,z)=   -       C(y,z)=      -       C(z,z)=   -   \n"},
      {{5, 6},
       "\n" + y_const + z_const + "\n\n" + matrix_heading +
           "              C(x,x)=   400.000\n"
           "              C(x,y)=      -       C(y,y)=   -   \n"
           "              C(x,z)=      -       C(y,z)=   -       C(z,z)=   -   \n"},
      {{4, 5, 6}, ""},
  };
  for (const auto& c : cases) {
    stations(2);
    block(2, example);
    fixed({1, 2, 3});
    for (int p : c.fixed) nfs[++kct] = static_cast<int16>(p);
    EXPECT_EQ(run(), c.text.empty() ? "" : "\n Point:  5" + c.text) << "fixed unknowns " << c.fixed.size();
  }
}

// The values of the line headed by `letter` in the first section after `section`.
std::vector<std::string> fields(const std::string& text, const char* section, char letter) {
  const std::string key = std::string("                     ") + letter + " ";
  const auto at = text.find(key, text.find(section)) + key.size();
  std::istringstream in(text.substr(at, text.find('\n', at) - at));
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}
// Length, azimuth and vertical angle of ellipsoid axis a, b or c.
std::vector<std::string> axis_fields(const std::string& text, char axis) {
  return fields(text, "ERROR ELLIPSOID", axis);
}
// The xy, xz and yz values of the ellipse line a, b or G.
std::vector<std::string> ellipse_fields(const std::string& text, char line) {
  return fields(text, "ERROR ELLIPSES", line);
}

using Fields = std::vector<std::string>;

TEST_F(ReportAccuracy, UncorrelatedBlockHasItsAxesAlongXYZ) {
  // Eigenvalues 4, 3, 2 cm^2: 20.00, 17.32, 14.14 mm along x (azimuth 100), y (0), z (vertical).
  const std::string text = single({4, 3, 2, 0, 0, 0});
  EXPECT_EQ(axis_fields(text, 'a'), (Fields{"20.00", "100.0000", "0.0000"}));
  EXPECT_EQ(axis_fields(text, 'b'), (Fields{"17.32", "0.0000", "0.0000"}));
  EXPECT_EQ(axis_fields(text, 'c'), (Fields{"14.14", "0.0000", "100.0000"}));
  // C(q,q) < C(p,p) in every plane: the major axis lies along p, G = 100.
  EXPECT_EQ(ellipse_fields(text, 'a'), (Fields{"20.00", "20.00", "17.32"}));
  EXPECT_EQ(ellipse_fields(text, 'b'), (Fields{"17.32", "14.14", "14.14"}));
  EXPECT_EQ(ellipse_fields(text, 'G'), (Fields{"100.0000", "100.0000", "100.0000"}));
}

TEST_F(ReportAccuracy, UncorrelatedEllipsesWithTheLargerVarianceOnQHaveGZero) {
  const std::string text = single({2, 3, 4, 0, 0, 0});
  EXPECT_EQ(ellipse_fields(text, 'a'), (Fields{"17.32", "20.00", "20.00"}));
  EXPECT_EQ(ellipse_fields(text, 'b'), (Fields{"14.14", "14.14", "17.32"}));
  EXPECT_EQ(ellipse_fields(text, 'G'), (Fields{"0.0000", "0.0000", "0.0000"}));
  EXPECT_EQ(axis_fields(text, 'a'), (Fields{"20.00", "0.0000", "100.0000"}));
  EXPECT_EQ(axis_fields(text, 'c'), (Fields{"14.14", "100.0000", "0.0000"}));
}

TEST_F(ReportAccuracy, CircularEllipseHasEqualSemiAxesAndOrientationZero) {
  const std::string text = single({3, 3, 1, 0, 0, 0});
  EXPECT_EQ(ellipse_fields(text, 'a')[0], "17.32");
  EXPECT_EQ(ellipse_fields(text, 'b')[0], "17.32");
  EXPECT_EQ(ellipse_fields(text, 'G')[0], "0.0000");
}

TEST_F(ReportAccuracy, HeightUncorrelatedWithThePlaneGivesAVerticalAxis) {
  // C(x,z) = C(y,z) = 0: the xy block has eigenvalues 3.5 +- sqrt(1.25) (21.49 and 15.43 mm,
  // the major one at the xy ellipse's azimuth 64.7584), z is an axis of its own (14.14 mm).
  const std::string text = single({4, 3, 2, 1, 0, 0});
  EXPECT_EQ(axis_fields(text, 'a'), (Fields{"21.49", "64.7584", "0.0000"}));
  EXPECT_EQ(axis_fields(text, 'b'), (Fields{"15.43", "164.7584", "200.0000"}));
  EXPECT_EQ(axis_fields(text, 'c'), (Fields{"14.14", "0.0000", "100.0000"}));
}

TEST_F(ReportAccuracy, AxisWithoutYComponentGetsItsElevation) {
  // y apart (10 cm^2, 31.62 mm along y); the xz block [[4, 1], [1, 2]] has L = 3 +- sqrt(2)
  // (21.01 and 12.59 mm) with the axes (1, 0, L - 4): elevations atan(sqrt(2) - 1) = 25 grads
  // and atan(-sqrt(2) - 1) = -75 grads, the latter printed as 400 - 75.
  const std::string text = single({4, 10, 2, 0, 1, 0});
  EXPECT_EQ(axis_fields(text, 'a'), (Fields{"31.62", "0.0000", "0.0000"}));
  EXPECT_EQ(axis_fields(text, 'b'), (Fields{"21.01", "100.0000", "25.0000"}));
  EXPECT_EQ(axis_fields(text, 'c'), (Fields{"12.59", "100.0000", "325.0000"}));
}

// Direction of an axis read back from its printed azimuth and vertical angle (grads).
std::array<double, 3> direction(double azimuth, double vertical) {
  const double g = std::numbers::pi / 200;
  double e = vertical;  // the elevation, from e, 400 + e or 200 + e
  if (e > 300) e -= 400;
  else if (e > 100) e -= 200;
  return {std::cos(e * g) * std::sin(azimuth * g), std::cos(e * g) * std::cos(azimuth * g), std::sin(e * g)};
}

TEST_F(ReportAccuracy, PrintedAxesAreEigenvectorsOfTheBlock) {
  // C = L L^T with a random lower triangle L: positive definite by construction. Every third
  // block has its height apart from the plane (L(z,x) = L(z,y) = 0), every third its y apart
  // (L(y,x) = L(z,y) = 0), which are exactly the zero correlations of those networks.
  std::mt19937_64 gen(20240601);
  std::uniform_real_distribution<double> diag(0.2, 3), off(-2, 2);
  for (int t = 0; t < 300; ++t) {
    double f[3][3] = {{diag(gen), 0, 0}, {off(gen), diag(gen), 0}, {off(gen), off(gen), diag(gen)}};
    if (t % 3 == 1) f[2][0] = f[2][1] = 0;
    if (t % 3 == 2) f[1][0] = f[2][1] = 0;
    double c[3][3];
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q) c[p][q] = f[p][0] * f[q][0] + f[p][1] * f[q][1] + f[p][2] * f[q][2];
    }
    const Block b{c[0][0], c[1][1], c[2][2], c[0][1], c[0][2], c[1][2]};
    const std::string text = single(b);
    if (HasFailure()) return;
    ASSERT_EQ(text.find("nan"), std::string::npos);
    for (char axis : {'a', 'b', 'c'}) {
      const Fields axis_text = axis_fields(text, axis);
      ASSERT_EQ(axis_text.size(), 3u) << text;
      const double length = std::atof(axis_text[0].c_str()) / 10;
      const auto d = direction(std::atof(axis_text[1].c_str()), std::atof(axis_text[2].c_str()));
      const double l = length * length;
      double worst = 0;
      for (int p = 0; p < 3; ++p) {
        const double r = c[p][0] * d[0] + c[p][1] * d[1] + c[p][2] * d[2] - l * d[p];
        worst = std::fmax(worst, std::fabs(r));
      }
      // The length has 2 decimals in mm (l to about 1e-3 sqrt(l) cm^2), the angles 4 decimals
      // in grads (the direction to about 2e-6, times the largest element, below 20).
      EXPECT_LT(worst, 2e-3 * std::sqrt(l) + 4e-5) << "block " << t << " axis " << axis << "\n" << text;
    }
  }
}

TEST_F(ReportAccuracy, DegenerateBlocksPrintNeitherNanNorInf) {
  const Block cases[] = {
      {0, 0, 0, 0, 0, 0},     // zero trace (a-posteriori variance 0)
      {2, 2, 2, 0, 0, 0},     // all eigenvalues equal
      {4, 4, 2, 0, 0, 0},     // a double eigenvalue
      {1, 1, 1, 1, 1, 1},     // rank one: a2 = 0
      {1, 1, 1, 2, 0, 0},     // not positive definite: eigenvalue -1
      {-1, -2, -3, 0, 0, 0},  // negative diagonal
      {4, 3, 2, 0, 0, 1e-30L},
  };
  for (const auto& b : cases) {
    const std::string text = single(b);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("-0.00 "), std::string::npos) << text;
    EXPECT_EQ(lines_of(text).size(), lines_of(example_text).size());
  }
}

TEST_F(ReportAccuracy, NegativeEigenvalueLeavesADashInTheSemiAxisField) {
  // Eigenvalues 3 (axis (1, 1, 0)), -1 (axis (1, -1, 0)) and 1 (z). The trace and -a3/a2 both
  // start on the root 3; -a2/a1 = -1/3 leads Newton down to -1.
  const std::string text = single({1, 1, 1, 2, 0, 0});
  const auto lines = lines_of(text);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "                     a             17.32        50.0000           0.0000"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "                     b                 -       150.0000         200.0000"),
            lines.end())
      << text;
  // Both eigenvalues of the xy block (3 and -1): m = 1, w = 2, so the minor semi-axis is 0.00.
  EXPECT_EQ(ellipse_fields(text, 'a')[0], "17.32");
  EXPECT_EQ(ellipse_fields(text, 'b')[0], "0.00");
}

// A block of rank two whose third eigenvalue came out -1e-12 cm^2 (as a spatial distance held
// from a fixed point leaves it): below 0 by less than the Newton tolerance, it is shown as 0.00
// along its axis u = (1, 1, 1) / sqrt(3), azimuth 50 grads, elevation atan(1 / sqrt(2)).
TEST_F(ReportAccuracy, EigenvalueBelowZeroWithinTheNewtonToleranceIsZero) {
  const real v[3] = {1 / std::sqrt(2.0L), -1 / std::sqrt(2.0L), 0};
  const real w[3] = {1 / std::sqrt(6.0L), 1 / std::sqrt(6.0L), -2 / std::sqrt(6.0L)};
  const real u[3] = {1 / std::sqrt(3.0L), 1 / std::sqrt(3.0L), 1 / std::sqrt(3.0L)};
  real c[3][3];
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) c[p][q] = 4 * v[p] * v[q] + 3 * w[p] * w[q] - 1e-12L * u[p] * u[q];
  const std::string text = single({c[0][0], c[1][1], c[2][2], c[0][1], c[0][2], c[1][2]});
  const Fields zero_axis = axis_fields(text, 'c');
  ASSERT_EQ(zero_axis.size(), 3u) << text;
  EXPECT_EQ(zero_axis[0], "0.00") << text;
  EXPECT_NEAR(std::atof(zero_axis[1].c_str()), 50, 1e-4);
  EXPECT_NEAR(std::atof(zero_axis[2].c_str()), std::atan(1 / std::sqrt(2.0)) * 200 / std::numbers::pi, 1e-4);
  EXPECT_EQ(axis_fields(text, 'a')[0], "20.00");
  EXPECT_EQ(axis_fields(text, 'b')[0], "17.32");
}

TEST_F(ReportAccuracy, NegativeVariancesLeaveDashesInTheMajorSemiAxes) {
  const std::string text = single({-1, -2, -3, 0, 0, 0});
  const std::string dash = "    -";  // a dash right-aligned in the %5.2Lf field
  EXPECT_NE(text.find("                     a              " + dash + "         " + dash + "         " +
                      dash + "\n"),
            std::string::npos)
      << text;
}

TEST_F(ReportAccuracy, ZeroBlockShowsZeroSemiAxes) {
  const std::string text = single({0, 0, 0, 0, 0, 0});
  for (char axis : {'a', 'b', 'c'}) EXPECT_EQ(axis_fields(text, axis)[0], "0.00");
  EXPECT_EQ(ellipse_fields(text, 'a'), (Fields{"0.00", "0.00", "0.00"}));
  EXPECT_EQ(ellipse_fields(text, 'G'), (Fields{"0.0000", "0.0000", "0.0000"}));
}

}  // namespace
}  // namespace geofit
