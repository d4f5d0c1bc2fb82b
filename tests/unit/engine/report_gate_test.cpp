// The gate of the full solution: a report whose figure was edited by one digit (a coordinate, a
// correction, a covariance, an error, an adjusted value, ti, sigma0, the F statistic) is refused
// with its line and both figures; the report as the run wrote it passes. Either way the
// recomputation leaves nothing in $TMPDIR and changes nothing in the project's directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "adjusted_run.h"
#include "engine/engine.h"
#include "temp_dir.h"

namespace {

namespace rs = geofit::results;
namespace engine = geofit::engine;

std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// HILLNET (1xyz 5x fixed) with data snooping and the distance 1-2 held at 858.950 m (F = 6.35),
// adjusted as NET in a directory of the test, with $TMPDIR pointed at an empty directory of its
// own for the time of the test.
struct ReportGate : ::testing::Test {
  TempDir dir;
  TempDir tmp{false};
  std::string report;
  std::string former_tmpdir;
  bool had_tmpdir = false;

  void SetUp() override {
    if (const char* t = std::getenv("TMPDIR")) had_tmpdir = true, former_tmpdir = t;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    copy_network(std::string(GEOFIT3_EXAMPLES) + "/HILLNET", "NET");
    adjusted_run("NET", "1\n1\n7\n5\n1\n0\ny\n1\n2\n1\n2\n858.950\n \n2\n");
    report = dir.read("NET.sl1");
  }
  void TearDown() override {
    if (had_tmpdir)
      setenv("TMPDIR", former_tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::map<std::string, std::string> project_directory() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.files()) files[name] = dir.read(name);
    return files;
  }

  // full_solution on `text` as NET.sl1: "" when it passes, else its refusal.
  std::string refusal_of(const std::string& text) {
    dir.write("NET.sl1", text);
    const auto before = project_directory();
    std::string refused;
    try {
      rs::Run run = rs::read_run("", "NET");
      engine::full_solution(run, {{1, 2}});
    } catch (const rs::Refused& r) {
      refused = r.what();
    }
    EXPECT_EQ(project_directory(), before);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "left in $TMPDIR: " << *tmp.files().begin();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
    return refused;
  }
};

TEST_F(ReportGate, TheReportAsWrittenPasses) {
  ASSERT_NE(report.find("statistic for F-test            =6.35"), std::string::npos);
  EXPECT_EQ(refusal_of(report), "");
}

// The recomputation's directory is made in $TMPDIR: where it cannot be, the refusal says so.
TEST_F(ReportGate, ATmpdirThatCannotHoldTheRecomputationIsNamed) {
  const std::string missing = tmp.path() + "/missing";
  setenv("TMPDIR", missing.c_str(), 1);
  EXPECT_EQ(refusal_of(report), "no directory for the recomputation can be made in " + missing + " (No such file or directory)");
}

TEST_F(ReportGate, AFigureEditedByOneDigitIsRefusedWithItsLine) {
  struct Case {
    const char* label;     // as the refusal names the figure
    const char* line;      // a line of the report that holds it, or the line before it
    int occurrence;        // of that line, 1 the first
    int below;             // lines from there to the figure's
    int number;            // the figure's place among the numbers of its line, 0 the first
  };
  const Case cases[] = {
      {"x of station 2", "    2       1850.426     3120.810      131.029", 1, 1, 0},
      {"z of station 9", "    9       1230.423     3420.049      161.144", 2, 1, 2},
      {"the correction of y of station 3", "    3       2410.166     3610.338      118.725", 1, 1, 4},
      {"the error of observation 24", " 24      1    2     0     858.9592", 1, 0, 6},
      {"the adjusted value of observation 40", " 40      7    3     0     104.5394", 1, 0, 7},
      {"ti of observation 24", " 24      1    2     0     858.9592", 1, 0, 9},
      {"the a-posteriori st.deviation", "     - a-posteriori st.deviation", 1, 0, 0},
      {"the sum of weighted error squares", "     - sum of weighted error squares", 2, 0, 0},
      {"the statistic for the F-test", "     - statistic for F-test", 1, 0, 0},
      {"C(x,y) of station 2", "              C(x,y)=", 1, 0, 0},
      {"C(z,z) of station 8", " Point:  8", 2, 5, 2},
  };
  const std::vector<std::string> lines = report_lines(report);
  const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    size_t at = 0;
    for (int seen = 0; at < lines.size(); ++at)
      if (lines[at].rfind(c.line, 0) == 0 && ++seen == c.occurrence) break;
    ASSERT_LT(at + c.below, lines.size());
    at += c.below;
    std::string line = lines[at];
    auto figure = std::sregex_iterator(line.begin(), line.end(), number);
    std::advance(figure, c.number);
    ASSERT_NE(figure, std::sregex_iterator());
    const std::string printed = figure->str();
    std::string edited = printed;
    edited.back() = edited.back() == '9' ? '8' : static_cast<char>(edited.back() + 1);
    line.replace(figure->position(), printed.size(), edited);
    std::string text;
    for (size_t l = 0; l < lines.size(); ++l) text += (l == at ? line : lines[l]) + "\n";
    EXPECT_EQ(refusal_of(text),
              "NET.sl1 line " + std::to_string(at + 1) + ": " + c.label + " is " + edited + ", recomputed " + printed);
  }
}

}  // namespace
