// The accuracy section of solutions with cofactors that are 0 in exact arithmetic, run in-process
// from the project files: two stations with one height difference in a free network, whose x and
// y only the datum determines, and the demonstration network with a spatial distance held from
// its fixed point. The arithmetic leaves round-off there (Q(x,x) = -7e-14 cm^2 for stations 206 m
// apart), which the report printed as C(x,x)= -0.000 and as dashes for semi-axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "in_process.h"
#include "state/created_files.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

struct RoundoffReport : ::testing::Test {
  TempDir dir;
  void TearDown() override { clean_up(true); }
  std::string report() {
    std::fflush(fptr6);
    return dir.read(draft_name(projectname + ".sl1"));
  }
};

// The accuracy section that ellxyz writes for the matrix now in n, taken as exact.
std::string section_of_exact_q() {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* report_file = fptr6;
  fptr6 = open_memstream(&buf, &len);
  qweight.clear();
  ellxyz();
  std::fclose(fptr6);
  fptr6 = report_file;
  std::string text(buf, len);
  std::free(buf);
  return text;
}

// The values on the line that starts with `key` after the first `section` at or after `from`.
std::vector<std::string> fields(const std::string& text, size_t from, const std::string& section,
                                const std::string& key) {
  const size_t at = text.find(key, text.find(section, from)) + key.size();
  std::istringstream in(text.substr(at, text.find('\n', at) - at));
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

using Fields = std::vector<std::string>;

// N = w a a^T with a = (0, 0, -1, 0, 0, 1) (the height difference z2 - z1, w = 1/s^2), so
// Q = N^+ = a a^T / (w |a|^4) = (s^2 / 4) a a^T: every cofactor of x and y is exactly 0,
// C(z,z) = s^2 / 4 cm^2 at both stations, C(z1,z2) = -s^2 / 4. Without redundancy (ndf = 1 - 6
// + 5 = 0) the cofactors are printed as they stand.
TEST_F(RoundoffReport, TwoStationsWithAHeightDifferenceShowZerosForXAndY) {
  struct Case {
    double dx, dy, mse;  // station 2 from station 1 (m); m.s.e. of the height difference (cm)
    const char* czz;     // 100 s^2 / 4 mm^2
    const char* a;       // 10 sqrt(s^2 / 4) mm
  };
  const Case cases[] = {{200, 50, 1, "25.000", "5.00"},
                        {24000, 18000, 0.2, "1.000", "1.00"},
                        {0, 500, 3, "225.000", "15.00"},
                        {1000, 0, 1, "25.000", "5.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " m.s.e. " + std::to_string(c.mse));
    char cor[120], obn[80];
    std::snprintf(cor, sizeof cor, "1 1000.0 2000.0 50.0\n2 %.1f %.1f 50.0\n", 1000 + c.dx, 2000 + c.dy);
    std::snprintf(obn, sizeof obn, "1 2 0 1.500 %g 6 0 0\n", c.mse);
    dir.write("TWO.cor", cor);
    dir.write("TWO.obn", obn);
    solve_project("TWO", "2\n");
    write_first_report();
    ASSERT_EQ(kct, 5);
    ASSERT_EQ(ndf, 0);
    const std::string text = report();
    const std::string heading =
        " 1.4 ACCURACY ESTIMATION:\n     (no redundancy: the a-priori variance factor 1 is used)\n";
    ASSERT_NE(text.find(heading), std::string::npos);
    const std::string printed = text.substr(text.find(heading) + heading.size());
    for (const std::string point : {" Point:  1", " Point:  2"}) {
      const size_t at = printed.find(point);
      ASSERT_NE(at, std::string::npos);
      EXPECT_NE(printed.find("              C(x,x)=     0.000\n"
                             "              C(x,y)=     0.000    C(y,y)=     0.000\n"
                             "              C(x,z)=     0.000    C(y,z)=     0.000    C(z,z)= " +
                                 std::string(9 - std::string(c.czz).size(), ' ') + c.czz + "\n",
                             at),
                std::string::npos)
          << printed;
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSOID", "     a ")[0], c.a);
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSOID", "     b ")[0], "0.00");
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSOID", "     c ")[0], "0.00");
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSES", "     a "), (Fields{"0.00", c.a, c.a}));
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSES", "     b "), (Fields{"0.00", "0.00", "0.00"}));
      EXPECT_EQ(fields(printed, at, "ERROR ELLIPSES", "     G "), (Fields{"0.0000", "0.0000", "0.0000"}));
    }
    // Byte for byte the section of the closed-form Q.
    const real q = c.mse * c.mse / 4.0L;
    for (long k = 1; k <= n2v; ++k) n[k] = 0;
    n[idx(3, 3)] = n[idx(6, 6)] = q;
    n[idx(3, 6)] = -q;
    EXPECT_EQ(printed, section_of_exact_q());
    clean_up(true);
  }
}

// Station 1 is fixed in x, y and z: a spatial distance held from it to station 7 leaves no
// variance along the line 1-7, so the smallest axis of station 7's ellipsoid is 0, along the
// azimuth and elevation of that line from the approximate coordinates (44.3304 and 1.6003 grads).
// The constraints of bench/reports.sh before it, a horizontal distance and a plane, left that
// eigenvalue at -8e-15 cm^2, which was printed as a dash.
TEST_F(RoundoffReport, ASpatialDistanceFromAFixedPointLeavesAZeroAxis) {
  for (const char* ext : {".cor", ".obn"})
    dir.write(std::string("NET") + ext, read_fixture(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext));
  solve_project("NET", "1\n1\n7\n5\n1\n0\n");
  write_first_report();
  for (const char* constraint : {"2\n1\n2\n858.955\n", "1\n1\n2\n8\n9\n", "3\n7\n1\n951.921\n"}) {
    con::open_script(constraint);
    ASSERT_TRUE(constraint_cycle());
    wri_cor();
    adjusted_observations();
    accuracy_section();
  }
  const std::string text = report();
  const size_t section = text.find(" 4.4 ACCURACY ESTIMATION:");
  ASSERT_NE(section, std::string::npos);
  const size_t point = text.find(" Point:  7", section);
  ASSERT_NE(point, std::string::npos);
  const double dx = 1610.356 - 999.963, dy = 3730.103 - 3000.013, dz = 176.243 - 152.316;
  const double grad = 200 / M_PI;
  const Fields c = fields(text, point, "ERROR ELLIPSOID", "     c ");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "0.00") << text.substr(point, 1200);
  EXPECT_NEAR(std::atof(c[1].c_str()), std::atan2(dx, dy) * grad, 2e-4);
  EXPECT_NEAR(std::atof(c[2].c_str()), std::atan2(dz, std::hypot(dx, dy)) * grad, 2e-4);
}

}  // namespace
