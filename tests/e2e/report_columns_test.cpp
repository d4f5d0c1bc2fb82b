// Reports whose columns are full, written by the built geofit3 and read back by its companions:
// the demonstration project with a distance typed in millimetres (an error of thousands of
// metres), with station codes of five digits (a from and a to station printed without a blank
// between them), with observed values and third integers at the edges of what the check
// accepts, and with observed values and m.s.e. that round up on their way through the scratch
// file. Each is adjusted with fixed coordinates and as a free network with data snooping and a
// constraint; geofit3-view and geofit3-next must read every report, and every row of the
// adjusted data must read back to the values printed: printed again from the values read, it is
// the line of the report.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "results/results.h"
#include "run_command.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;

using ObnRecord = std::vector<std::string>;

// The records of a project file as fields, and back.
std::vector<ObnRecord> records(const std::string& text) {
  std::vector<ObnRecord> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    ObnRecord r;
    for (std::string f; fields >> f;) r.push_back(f);
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

std::string text(const std::vector<ObnRecord>& rs) {
  std::string out;
  for (const ObnRecord& r : rs) {
    for (size_t f = 0; f < r.size(); ++f) out += (f ? " " : "") + r[f];
    out += "\n";
  }
  return out;
}

struct ColumnCase {
  const char* what;
  std::map<std::string, std::string> codes;  // station codes renumbered
  std::function<void(ObnRecord&)> edit;         // applied to every observation record
};

std::string code(const ColumnCase& c, const std::string& old) {
  const auto it = c.codes.find(old);
  return it == c.codes.end() ? old : it->second;
}

// An observed value or m.s.e. rounded once to `decimals`, and as the adjustment prints it: after
// the six decimals of the scratch file.
std::string rounded(const std::string& value, int decimals, bool carried) {
  long double v = std::strtold(value.c_str(), nullptr);
  char text[64];
  if (carried) {
    std::snprintf(text, sizeof text, "%Lf", v);
    v = std::strtold(text, nullptr);
  }
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return text;
}

const ColumnCase column_cases[] = {
    {"a distance typed in mm", {}, [](ObnRecord& r) {
       if (r[0] == "1" && r[1] == "2" && r[5] == "3") r[3] = "858959.2";
     }},
    {"station codes of five digits", {{"1", "10001"}, {"2", "10000"}, {"9", "32767"}}, nullptr},
    {"observed values and third integers at the edges of the check", {}, [](ObnRecord& r) {
       if (r[0] == "1" && r[1] == "2" && r[5] == "3") r[2] = "-9999";
       if (r[0] == "2" && r[1] == "8" && r[5] == "3") r[2] = "32767";
       if (r[0] == "7" && r[1] == "3" && r[5] == "4") r[3] = "9999999.9999";
       if (r[0] == "1" && r[1] == "9" && r[5] == "6") r[3] = "-999999.9999";
       if (r[0] == "8" && r[1] == "3" && r[5] == "6") r[3] = "9999999.9999";
     }},
    {"values that round up through the scratch file", {}, [](ObnRecord& r) {
       r[3] += "4999";
       r[4] += r[4].find('.') + 2 == r[4].size() ? "049999" : "49999";
     }},
};

void PrintTo(const ColumnCase& c, std::ostream* out) { *out << c.what; }

struct ColumnsRun : ::testing::TestWithParam<ColumnCase> {
  TempDir dir{false};

  void write_project(const ColumnCase& c) {
    const std::string stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";
    std::vector<ObnRecord> cor = records(read_fixture(stem + ".cor"));
    for (ObnRecord& r : cor) r[0] = code(c, r[0]);
    std::vector<ObnRecord> obn = records(read_fixture(stem + ".obn"));
    for (ObnRecord& r : obn) {
      r[0] = code(c, r[0]);
      r[1] = code(c, r[1]);
      if (r[5] == "2") r[2] = code(c, r[2]);
      if (c.edit) c.edit(r);
    }
    dir.write("NET.cor", text(cor));
    dir.write("NET.obn", text(obn));
  }
};

// Every row of the adjusted data, printed again from the values read in the layout of its
// writer (the residual pass, or data snooping in the first solution), is the line of the report.
void expect_rows_read_as_printed(const rs::Report& report, const std::vector<std::string>& lines) {
  for (const rs::Solution& s : report.solutions)
    for (const rs::ObservationResult& o : s.observations) {
      char row[256];
      if (!s.snooping)
        std::snprintf(row, sizeof row, " %3d%7d%5d%6d%13.4f%10.2f%9.2f %12.4f%7d", o.number, o.from, o.to, o.third,
                      o.observed, o.mse, o.error, o.adjusted, o.type);
      else if (rs::given(o.ti))
        std::snprintf(row, sizeof row, "%3d%7d%5d%6d%13.4f%10.2f%9.2f %12.4f%5d %6.2f", o.number, o.from, o.to,
                      o.third, o.observed, o.mse, o.error, o.adjusted, o.type, o.ti);
      else
        std::snprintf(row, sizeof row, "%3d%7d%5d%6d%13.4f%10.2f%9.2f %12.4f%5d %6s", o.number, o.from, o.to,
                      o.third, o.observed, o.mse, o.error, o.adjusted, o.type, "-");
      ASSERT_LT(static_cast<size_t>(o.line - 1), lines.size());
      EXPECT_EQ(row, lines[o.line - 1]) << "solution " << s.number << ", observation " << o.number;
    }
}

TEST_P(ColumnsRun, EveryReportIsReadBackAsPrinted) {
  const ColumnCase& c = GetParam();
  write_project(c);
  const std::string first = code(c, "1"), second = code(c, "2"), fifth = code(c, "5");
  const std::string fixed = "NET\n1\n" + first + "\n7\n" + fifth + "\n1\n0\nn\n2\ny\n\n";
  const std::string free = "NET\n2\ny\n1\n2\n" + first + "\n" + second + "\n858.955\n \n2\nn\n\n";
  for (const std::string& answers : {fixed, free}) {
    SCOPED_TRACE(answers.substr(4, 2) == "1\n" ? "fixed coordinates" : "free network, snooping, a constraint");
    const CommandRun run = run_command(dir.path(), {built("geofit3")}, answers);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = dir.read("NET.sl1");
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) lines.push_back(l);

    rs::Run read;
    try {
      read = rs::read_run(dir.path(), "NET");
    } catch (const rs::Refused& refused) {
      FAIL() << refused.what();
    }
    ASSERT_EQ(read.report.solutions.size(), answers == free ? 2u : 1u);
    EXPECT_EQ(read.report.solutions[0].snooping, answers == free);
    expect_rows_read_as_printed(read.report, lines);

    const CommandRun view = run_command(dir.path(), {built("geofit3-view"), "NET"});
    EXPECT_EQ(view.status, 0) << view.err;
    const CommandRun next = run_command(dir.path(), {built("geofit3-next"), "--force", "NET", "NEW"});
    EXPECT_EQ(next.status, 0) << next.err;
  }
}

// The column_cases show what they are meant to: the wide columns are in the report, and some values
// round otherwise through the scratch file than at once.
TEST_P(ColumnsRun, TheReportShowsTheCase) {
  const ColumnCase& c = GetParam();
  write_project(c);
  const std::string first = code(c, "1"), fifth = code(c, "5");
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, "NET\n1\n" + first + "\n7\n" + fifth + "\n1\n0\nn\n2\nn\n\n").status, 0);
  const std::string report = dir.read("NET.sl1");
  const std::string what = c.what;
  if (what == "a distance typed in mm") {
    // The error fills its column and runs into the m.s.e.
    const std::string columns = "  858959.2000      0.50";
    const size_t at = report.find(columns);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(report[at + columns.size()], ' ');
  } else if (what == "station codes of five digits") {
    EXPECT_NE(report.find("      810000"), std::string::npos);  // from 8 to 10000
    EXPECT_NE(report.find("  1000110000"), std::string::npos);  // from 10001 to 10000
    EXPECT_NE(report.find("  1000132767"), std::string::npos);  // from 10001 to 32767
  } else if (what == "observed values and third integers at the edges of the check") {
    EXPECT_NE(report.find("      1    2 -9999     858.9592"), std::string::npos);
    EXPECT_NE(report.find("      2    8 32767     362.5156"), std::string::npos);
    EXPECT_NE(report.find("      7    3     0 9999999.9999"), std::string::npos);
    EXPECT_NE(report.find("      1    9     0 -999999.9999"), std::string::npos);
    EXPECT_NE(report.find("      8    3     0 9999999.9999"), std::string::npos);
  } else {
    int differ = 0;
    for (const ObnRecord& r : records(dir.read("NET.obn")))
      differ += rounded(r[3], 4, false) != rounded(r[3], 4, true) || rounded(r[4], 2, false) != rounded(r[4], 2, true);
    EXPECT_GT(differ, 0);
    EXPECT_NE(report.find("      5.01"), std::string::npos);  // 5.0049999, rounded up through 5.005000
  }
}

INSTANTIATE_TEST_SUITE_P(FullColumns, ColumnsRun, ::testing::ValuesIn(column_cases),
                         [](const ::testing::TestParamInfo<ColumnCase>& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
