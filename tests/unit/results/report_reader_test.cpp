// The reader of a finished run: the numbers of a report written by an adjustment made in the
// test read back equal to the adjustment's own values to the printed digits; broken reports and
// project files are refused with their line; a report of other project files, or of another
// project's name, is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>

#include "finished_run.h"
#include "temp_dir.h"
#include "results/results.h"

namespace {

using namespace geofit;
namespace rs = geofit::results;

// The value as the report prints it, read back.
double printed(long double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return std::strtod(text, nullptr);
}

int line_of(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The report checked against project files read as the companions read them.
void check_with(const rs::Report& r, const std::string& cor, const std::string& cor_name, const std::string& obn,
                const std::string& obn_name, const std::string& name) {
  const rs::ProjectRecords records = rs::check_project_files(cor, cor_name, obn, obn_name);
  rs::check_report(r, records.coordinates, records.observations, name);
}

// The demonstration network adjusted in-process with station 1 fixed in xyz and 5 in x, and
// with data snooping; the globals of the adjustment stay for the comparison.
struct ReportReader : ::testing::Test {
  TempDir dir;
  std::string report;
  void SetUp() override { report = finish_example_run("NET", example_fixed_datum, true); }
  void TearDown() override { clean_up(true); }
};

TEST_F(ReportReader, NumbersEqualTheAdjustmentToThePrintedDigits) {
  const rs::Report r = rs::read_report(report, "NET.sl1");
  EXPECT_EQ(r.project, "NET");
  EXPECT_FALSE(r.free_network);
  ASSERT_EQ(r.fixed_points.size(), 2u);
  EXPECT_EQ(r.fixed_points[0].code, 1);
  EXPECT_EQ(r.fixed_points[0].letters, "xyz");
  EXPECT_EQ(r.fixed_points[1].code, 5);
  EXPECT_EQ(r.fixed_points[1].letters, "x");
  EXPECT_EQ(r.rank_deficiency, iflag);
  ASSERT_EQ(r.solutions.size(), 1u);
  const rs::Solution& s = r.solutions[0];
  EXPECT_TRUE(s.snooping);
  ASSERT_EQ(s.stations.size(), static_cast<size_t>(n1));
  const long double* approx[3] = {x.data(), y.data(), z.data()};
  for (int i = 1; i <= n1; ++i) {
    const rs::StationResult& st = s.stations[i - 1];
    EXPECT_EQ(st.code, idst[i]);
    const int fixed = idst[i] == 1 ? 7 : idst[i] == 5 ? 1 : 0;
    EXPECT_EQ(st.fixed, fixed) << st.code;
    for (int c = 0; c < 3; ++c) {
      const long double correction = xs[3 * i - 2 + c];
      EXPECT_EQ(st.approximate[c], printed(approx[c][i], 3));
      EXPECT_EQ(st.adjusted[c], printed(approx[c][i] + correction / 100, 3)) << st.code << " " << c;
      if (fixed & (1 << c))
        EXPECT_FALSE(rs::given(st.correction[c]));
      else
        EXPECT_EQ(st.correction[c], printed(correction, 2)) << st.code << " " << c;
      for (int q = 0; q < 3; ++q) {
        if (fixed & ((1 << c) | (1 << q))) {
          EXPECT_FALSE(rs::given(st.cov[c][q]));
        } else {
          EXPECT_EQ(st.cov[c][q], printed(sa2 * n[idx(3 * i - 2 + c, 3 * i - 2 + q)] * 100, 3)) << st.code;
        }
      }
    }
    EXPECT_EQ(st.has_ellipsoid, fixed == 0);
  }
  EXPECT_EQ(s.statistics.dof, ndf);
  EXPECT_EQ(s.statistics.variance, printed(sa2, 4));
  EXPECT_EQ(s.statistics.sigma0, printed(std::sqrt(sa2), 4));
  EXPECT_NEAR(s.statistics.omega, static_cast<double>(sa2 * ndf), 0.00005 + 1e-9);
  // Each adjusted value is its observed value less its error, to the rounding of the three.
  ASSERT_EQ(s.observations.size(), static_cast<size_t>(l[1] + l[2] + l[3] + l[4] + l[5] + l[6]));
  int with_ti = 0;
  for (const rs::ObservationResult& o : s.observations) {
    const bool length = o.type == 3 || o.type == 4 || o.type == 6;
    EXPECT_NEAR(o.adjusted, o.observed - o.error / (length ? 100 : 10000), 0.00005 + 0.005 / (length ? 100 : 10000) + 1e-9)
        << o.number;
    with_ti += rs::given(o.ti);
  }
  EXPECT_EQ(with_ti, static_cast<int>(s.observations.size()) - 1);  // no. 42 has no redundancy: "-"
  EXPECT_FALSE(rs::given(s.observations[41].ti));
}

TEST_F(ReportReader, ItsProjectFilesAgreeAndChangedFilesAreRefused) {
  const rs::Report r = rs::read_report(report, "NET.sl1");
  const std::string cor = dir.read("NET.cor"), obn = dir.read("NET.obn");
  EXPECT_NO_THROW(check_with(r, cor, "NET.cor", obn, "NET.obn", "NET"));
  struct Case {
    std::string cor, obn, message;
  };
  std::string moved = cor;
  moved.replace(moved.find("2410.166"), 8, "2410.176");
  std::string one_less = obn.substr(0, obn.rfind('\n', obn.size() - 2) + 1);
  std::string other_value = obn;
  other_value.replace(other_value.find("574.5297"), 8, "574.5397");
  const Case cases[] = {
      {moved, obn, "NET.sl1 line " + std::to_string(line_of(report, "    3       2410.166")) +
                       ": the approximate coordinates of station 3 differ from NET.cor line 3"},
      {cor, one_less, "NET.sl1 line " + std::to_string(line_of(report, " 51      9    6")) + ": NET.obn has no observation 51"},
      {cor, other_value, "NET.sl1 line " + std::to_string(line_of(report, " 32      7    8")) +
                             ": observation 32 differs from NET.obn line 32"},
  };
  for (const Case& c : cases) {
    try {
      check_with(r, c.cor, "NET.cor", c.obn, "NET.obn", "NET");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const rs::Refused& refused) {
      EXPECT_EQ(std::string(refused.what()).rfind(c.message, 0), 0u) << refused.what();
    }
  }
  // The same files under another project's name: the header names NET.
  try {
    check_with(r, cor, "NET2.cor", obn, "NET2.obn", "NET2");
    ADD_FAILURE() << "a report of NET accepted for NET2";
  } catch (const rs::Refused& refused) {
    EXPECT_EQ(std::string(refused.what()),
              "NET2.sl1 line " + std::to_string(line_of(report, " (*) PROJECT NAME:")) + ": the report is of the project NET");
  }
}

// Broken copies of the report, each refused at the line where it breaks.
TEST_F(ReportReader, BrokenReportsAreRefusedWithTheirLine) {
  using Edit = std::function<void(std::string&)>;
  auto replace = [](const std::string& from, const std::string& to) -> Edit {
    return [=](std::string& t) {
      const size_t at = t.find(from);
      if (at == std::string::npos) throw std::runtime_error("not in the report: " + from);
      t.replace(at, from.size(), to);
    };
  };
  const std::string& t = report;
  struct Case {
    const char* what;
    Edit edit;
    int line;
    const char* fault;
  };
  const int last = static_cast<int>(std::count(t.begin(), t.end(), '\n'));
  const Case cases[] = {
      {"banner", replace("ADJUSTMENT OF 3D", "ADJUSTMENT OF 2D"), 3, "\" ADJUSTMENT OF 3D SURVEYING NETWORK"},
      {"Windows line ends", [](std::string& s) { s.insert(85, "\r"); }, 1, "\"_____"},
      {"no project name", replace(" (*) PROJECT NAME:      NET", " (*) PROJECT:      NET"), line_of(t, " (*) PROJECT"), "the project name expected"},
      {"fix type", replace("  1xyz  5x", "  1xyz  5w"), line_of(t, "Fixed points:"), "the fix type of point 5 expected"},
      {"fill of the fixed points", replace("  1xyz  5x    ", "  1xyz  5x   "), line_of(t, "Fixed points:"), "the fixed points line does not end"},
      {"fixed point changed", replace("  1xyz  5x", "  1xyz  5y"), line_of(t, "            1520.608     4450.898"),
       "the adjusted coordinates of station 5 expected"},
      {"rank", replace("is: 4", "is: 9"), line_of(t, "The rank deficiency"), "the rank deficiency is outside 4 ... 7"},
      {"two decimals for a coordinate", replace("     1850.387", "      1850.39"), line_of(t, "     1850.387"),
       "the adjusted coordinates of station 2 expected"},
      {"correction of a fixed coordinate", replace("            1520.608     4450.898      203.468              -1.46",
                                                   "            1520.608     4450.898      203.468     0.00     -1.46"),
       line_of(t, "            1520.608     4450.898"), "the adjusted coordinates of station 5 expected"},
      {"station twice", replace("    3       2410.166", "    2       2410.166"), line_of(t, "    3       2410.166"),
       "station 2 is listed twice"},
      {"rows out of order", replace(" 12      7    1", " 13      7    1"), line_of(t, " 12      7    1"),
       "the adjusted observation 12 expected"},
      {"ti not a number", replace("  2.43\n", "  2.4x\n"), line_of(t, "  2.43\n"), "the adjusted observation 24 expected"},
      {"unknown station", replace(" 24      1    2", " 24      1   12"), line_of(t, " 24      1    2"),
       "the observation names a station that is not in the coordinate table"},
      {"observation type", replace("6.2110    6   0.03", "6.2110    7   0.03"),
       line_of(t, "6.2110    6   0.03"), "the observation type is outside 1 ... 6"},
      {"no degrees of freedom", replace("     - degrees of freedom              =     24\n", ""),
       line_of(t, "     - degrees of freedom"), "the degrees of freedom expected"},
      {"variance without figure", replace("variance           =   0.3015", "variance           =        -"),
       line_of(t, "variance           =   0.3015"), "the a-posteriori variance expected"},
      {"wrong point", replace(" Point:  7", " Point:  6"), line_of(t, " Point:  7"), "\" Point:\" of station 7 expected"},
      {"a covariance moved", replace("C(x,y)=     0.326", "C(x,y)=    0.326 "), line_of(t, "C(x,y)=     0.326"),
       "the covariance matrix of station 2 expected"},
      {"ends inside a station", [](std::string& s) { s.resize(s.find(" Point:  8") + 11); }, line_of(t, " Point:  8") + 1,
       "the report ends where an empty line must follow"},
      // Without a final line end the report ends on its last line, not on one after the text.
      {"no line end after the last line", [](std::string& s) { s.resize(s.find(" Point:  8") + 10); },
       line_of(t, " Point:  8"), "the report ends where an empty line must follow"},
      {"last station missing", [](std::string& s) { s.resize(s.find("\n Point:  9") + 1); }, line_of(t, " Point:  9"),
       "the report ends where \" Point:\" of station 9 must follow"},
      {"text after the end", [](std::string& s) { s += "more\n"; }, last + 1, "an empty line expected"},
  };
  for (const Case& c : cases) {
    std::string broken = t;
    c.edit(broken);
    ASSERT_NE(c.line, 0) << c.what;
    const std::string expected = "NET.sl1 line " + std::to_string(c.line) + ": ";
    try {
      rs::read_report(broken, "NET.sl1");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const rs::Refused& refused) {
      const std::string message = refused.what();
      EXPECT_EQ(message.rfind(expected, 0), 0u) << c.what << ": " << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
    }
  }
}

// A report that an earlier check let through, kept in the fuzz corpus: a spatial distance of
// 10 000 000 m after a "(to)" of 0 and a height difference of -1 000 000 m fill their columns,
// a third integer of -32768 follows the to station without a blank. Each solution reads them as
// the program printed them.
TEST(ReportReaderOfFullColumns, ObservedValuesThatFillTheirColumnAreReadAsPrinted) {
  const std::string text =
      read_fixture(std::string(GEOFIT3_FIXTURES) + "/../fuzz/corpus/report_reader/full_columns_of_an_earlier_check.sl1");
  ASSERT_NE(text.find(" 36      7    3     010000000.0000"), std::string::npos);
  const rs::Report r = rs::read_report(text, "NET.sl1");
  ASSERT_EQ(r.solutions.size(), 2u);
  for (const rs::Solution& s : r.solutions) {
    ASSERT_GE(s.observations.size(), 50u);
    const rs::ObservationResult &wide = s.observations[35], &third = s.observations[36], &low = s.observations[49];
    EXPECT_EQ(wide.from, 7);
    EXPECT_EQ(wide.to, 3);
    EXPECT_EQ(wide.third, 0);
    EXPECT_EQ(wide.observed, 10000000.0);
    EXPECT_EQ(wide.type, 4);
    EXPECT_EQ(third.to, 2);
    EXPECT_EQ(third.third, -32768);
    EXPECT_EQ(third.observed, 689.092);
    EXPECT_EQ(low.third, 0);
    EXPECT_EQ(low.observed, -1000000.0);
    EXPECT_EQ(low.mse, 0.3);
  }
}

TEST(ProjectFileReader, MalformedRecordsAreRefusedWithTheirLine) {
  struct Case {
    const char* cor;
    const char* obn;
    const char* message;
  };
  const char* const ok_cor = "1 0 0 0\n2 10 0 0\n";
  const char* const ok_obn = "1 2 0 10.5 0.3 3 0 0\n";
  const Case cases[] = {
      {"1 0 0 0\n2 10 abc 0\n", ok_obn, "NET.cor line 2: field 3 \"abc\" is not a number"},
      {"1 0 0 0\n2 10 0\n", ok_obn, "NET.cor line 2: the record ends before its field 4"},
      {"1 0 0 0\n0 10 0 0\n", ok_obn, "NET.cor line 2: station code 0 is not positive"},
      {"", ok_obn, "NET.cor holds no station"},
      {ok_cor, "1 2 0 10.5 0.3 3 0 0\n1 2 0 10.5\n0.3 x 0 0\n", "NET.obn line 3: field 6 \"x\" is not a whole number"},
      {ok_cor, "1 2 0 10.5 0.3 3 0\n", "NET.obn line 1: the record ends before its field 8"},
  };
  for (const Case& c : cases) {
    try {
      rs::check_project_files(c.cor, "NET.cor", c.obn, "NET.obn");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const rs::Refused& refused) {
      EXPECT_STREQ(refused.what(), c.message);
    }
  }
  // Records may span lines; the spans of the coordinates locate their text, the span of an
  // observation runs from its first token to the end of its last.
  const std::string cor = "10 1.5\n  2.25 3\n7 4 5 6\n", obn = "  10 7 0 1.5\n 1 3 0 0\n";
  const rs::ProjectRecords records = rs::check_project_files(cor, "NET.cor", obn, "NET.obn");
  ASSERT_EQ(records.coordinates.size(), 2u);
  EXPECT_EQ(records.coordinates[0].line, 1);
  EXPECT_EQ(records.coordinates[1].line, 3);
  EXPECT_EQ(cor.substr(records.coordinates[0].begin[1], records.coordinates[0].end[1] - records.coordinates[0].begin[1]), "2.25");
  EXPECT_EQ(records.coordinates[0].xyz[2], 3.0L);
  ASSERT_EQ(records.observations.size(), 1u);
  const rs::ObservationRecord& o = records.observations[0];
  EXPECT_EQ(obn.substr(o.begin, o.end - o.begin), "10 7 0 1.5\n 1 3 0 0");
  EXPECT_EQ(o.line, 1);
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(o.value, 1.5L);
}

TEST(MatchLine, FieldsAreRightAlignedInTheirWidthWithTheirDecimals) {
  struct Case {
    const char* line;
    const char* format;
    bool matches;
    std::vector<double> values;
  };
  const double no = rs::none;
  const Case cases[] = {
      {"   12", "%5d", true, {12}},
      {"  12", "%5d", false, {}},
      {"123456", "%5d", true, {123456}},
      {" 123456", "%5d", false, {}},
      {"   12 ", "%5d", false, {}},
      {"   1.50", "%7.2Lf", true, {1.5}},
      {"    1.5", "%7.2Lf", false, {}},
      {"  -0.00", "%7.2Lf", true, {-0.0}},
      {"      -", "%7.2LD", true, {no}},
      {"      -", "%7.2Lf", false, {}},
      {"  -1.25", "%7.2LD", true, {-1.25}},
      {"12.345678.50", "%6.3Lf%6.2Lf", true, {12.345, 678.5}},
      {"x  1 y", "x%3d y", true, {1}},
      {"x  1 z", "x%3d y", false, {}},
      // A field with blanks before it ends where its column ends, and the next one may follow
      // without a blank: a "(to)" of 0 before an observed value of 13 characters, a from station
      // before a five-digit to station.
      {"     010000000.0000", "%6d%13.4Lf", true, {0, 10000000}},
      {"      132767", "%7d%5d", true, {1, 32767}},
      {"   12345", "%5d%3d", true, {12, 345}},
      {"   12345", "%5d%4d", false, {}},
      // A whole number that fills its column takes its width, unless the rest reads only with a
      // wider one.
      {"-3276810000000.0000", "%6d%13.4Lf", true, {-32768, 10000000}},
      {"1000      1", "%3d%7d", true, {1000, 1}},
      {"     0-1000000.0000", "%6d%13.4Lf", true, {0, -1000000}},
      {"      5.00-770965.77", "%10.2Lf%9.2Lf", true, {5, -770965.77}},
      // What printf never writes: leading zeros, a plus sign, blanks inside a number.
      {"00012", "%5d", false, {}},
      {"  012", "%5d", false, {}},
      {"  01.50", "%7.2Lf", false, {}},
      {"  +1.50", "%7.2Lf", false, {}},
      {"  1 2", "%5d", false, {}},
      {"      0.5010.00", "%10.2Lf%6.2Lf", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> values;
    EXPECT_EQ(rs::match_line(c.line, c.format, values), c.matches) << c.line << " / " << c.format;
    if (!c.matches) continue;
    ASSERT_EQ(values.size(), c.values.size()) << c.line;
    for (size_t v = 0; v < values.size(); ++v) {
      if (std::isnan(c.values[v]))
        EXPECT_TRUE(std::isnan(values[v])) << c.line;
      else
        EXPECT_EQ(values[v], c.values[v]) << c.line;
    }
  }
}

// Rows of the adjusted data in the layouts of the residual pass and of data snooping, with every
// field at the edges of what an accepted project gives or beyond (station codes and observation
// numbers of five digits, a third integer over the whole 16-bit range, observed values to 1e8),
// and errors and adjusted values of any size: each row reads back to the values printed, each
// equal to its field printed alone.
TEST(MatchLine, RowsOfTheAdjustedDataReadBackToThePrintedValues) {
  std::mt19937 rng(20261225);
  auto pick = [&](std::initializer_list<long double> edges, long double low, long double high) {
    const std::vector<long double> e(edges);
    if (std::uniform_int_distribution<int>(0, 2)(rng) > 0)
      return e[std::uniform_int_distribution<size_t>(0, e.size() - 1)(rng)];
    return std::uniform_real_distribution<long double>(low, high)(rng);
  };
  auto whole = [&](std::initializer_list<long double> edges, long low, long high) {
    return static_cast<int>(std::lround(pick(edges, static_cast<long double>(low), static_cast<long double>(high))));
  };
  struct Layout {
    const char *write, *read;
  };
  const Layout layouts[] = {
      {" %3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%7d", " %3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%7d"},
      {"%3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%5d %6.2Lf", "%3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%5d %6.2LD"},
  };
  const char* const conversions[] = {"%.4Lf", "%.2Lf", "%.2Lf", "%.4Lf", "%.2Lf"};
  for (int row = 0; row < 20000; ++row) {
    const Layout& layout = layouts[row % 2];
    const int type = whole({1, 3, 6}, 1, 6);
    const bool length = type == 3 || type == 4 || type == 6;
    const int ints[4] = {whole({1, 99, 100, 999, 1000, 32767}, 1, 32767), whole({1, 9999, 10000, 32767}, 1, 32767),
                         whole({1, 9999, 10000, 32767}, 1, 32767), whole({-32768, -10000, -9999, 0, 32767}, -32768, 32767)};
    const long double observed = length ? pick({0.001L, 9999999.9999L, -999999.9999L, 1e7L, -1e7L, 99999999.9999L}, -1e7L, 1e8L)
                                        : pick({-400, 400, 0}, -400, 400);
    const long double mse = pick({0.001L, 100000}, 0.001L, 100000);
    const long double error = (rng() % 2 ? -1 : 1) * std::pow(10.0L, pick({-3, 12}, -3, 12));
    const long double values[5] = {observed, mse, error, observed - error / (length ? 100 : 10000),
                                   pick({-99.99L, 999.99L, -999.99L}, -1000, 1000)};
    char line[256];
    std::snprintf(line, sizeof line, layout.write, ints[0], ints[1], ints[2], ints[3], values[0], values[1], values[2],
                  values[3], type, values[4]);
    std::vector<double> read;
    ASSERT_TRUE(rs::match_line(line, layout.read, read)) << "\"" << line << "\"";
    ASSERT_EQ(read.size(), row % 2 ? 10u : 9u) << line;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(read[k], ints[k]) << line;
    EXPECT_EQ(read[8], type) << line;
    for (int k = 0; k < (row % 2 ? 5 : 4); ++k) {
      char field[64];
      std::snprintf(field, sizeof field, conversions[k], values[k]);
      EXPECT_EQ(read[4 + k + (k == 4)], std::strtod(field, nullptr)) << line << ": field " << field;
    }
  }
}

}  // namespace
