// geofit3-next with the built geofit3: a generated network whose approximate coordinates are off
// by up to 5 m converges in a few rounds to the coordinates of exact approximations; the loop ends
// in a free network as with a fixed datum; the command line, the dropping of an observation, the
// solution taken and the refusals, also of a report edited by one digit; a file of NEW that is
// a file of NAME or the other file of NEW is a usage error, also with --force; a file of NEW that
// cannot be written leaves both as they were; every message begins with the program's name; a
// converged run, whose report prints corrections and errors of "-0.00", gives no negative zero in
// the messages of geofit3-next nor in the files of geofit3-view.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "results/results.h"
#include "viewed_run.h"

namespace {

using Coordinates = std::map<int, std::array<double, 3>>;

Coordinates read_coordinates(const std::string& text) {
  Coordinates out;
  std::istringstream in(text);
  int code;
  double x, y, z;
  while (in >> code >> x >> y >> z) out[code] = {x, y, z};
  return out;
}

// The answers of a run with no data snooping, no constraint, no final file, in a datum: station 1
// fixed in X, Y and Z and station 2, east of it, in Y; or inner constraints (a free network).
using Datum = std::string (*)(const std::string& name);
std::string fixed_datum(const std::string& name) { return name + "\n1\n1\n7\n2\n2\n0\nn\n2\nn\n\n"; }
std::string free_network(const std::string& name) { return name + "\n2\nn\n2\nn\n\n"; }

struct Iteration {
  int rounds = 0;
  bool converged = false;
  Coordinates coordinates;  // of the last project written
  std::string messages;     // of every round's geofit3-next
};

// Runs geofit3 and geofit3-next on NAME, then on what geofit3-next wrote, until the corrections
// are below the tolerance or `limit` rounds have run.
Iteration iterate(const TempDir& dir, const std::string& name, int limit, Datum datum = fixed_datum) {
  Iteration it;
  std::string current = name;
  for (it.rounds = 1; it.rounds <= limit; ++it.rounds) {
    const CommandRun adjust = run_command(dir.path(), {built("geofit3")}, datum(current));
    EXPECT_EQ(adjust.status, 0) << current;
    const std::string next = name.substr(0, 4) + "R" + std::to_string(it.rounds);
    const CommandRun step = run_command(dir.path(), {built("geofit3-next"), current, next});
    EXPECT_EQ(step.status, 0) << step.err;
    it.messages += step.out;
    current = next;
    it.coordinates = read_coordinates(dir.read(next + ".cor"));
    if (step.out.find("converged: the corrections are below the tolerance") != std::string::npos) {
      it.converged = true;
      break;
    }
  }
  return it;
}

// A network of eight stations some kilometres apart, with observations computed here from its
// true coordinates: one direction set at every station (to every other), horizontal distances,
// zenith angles and height differences between every pair. The sides are long enough that 5 m
// keep every direction within the grad across north that the adjustment folds.
const Coordinates truth = {{1, {20000, 20000, 100}}, {2, {25000, 20600, 180}}, {3, {29600, 23800, 260}},
                           {4, {28400, 29200, 330}}, {5, {23400, 30200, 240}}, {6, {18800, 26400, 150}},
                           {7, {24200, 25200, 300}}, {8, {27000, 26400, 210}}};

std::string observations_of_truth() {
  const double grad = 200 / M_PI;
  std::string obn;
  char line[160];
  for (const auto& [from, p] : truth) {
    const double orientation = 37.0 * from;  // of the circle, grad
    for (const auto& [to, q] : truth) {
      if (to == from) continue;
      const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2], horizontal = std::hypot(dx, dy);
      const double direction = std::fmod(std::atan2(dx, dy) * grad - orientation + 800, 400);
      std::snprintf(line, sizeof line, "%d %d %d %.6f 5.0 1 0 0\n", from, to, from, direction);
      obn += line;
      if (to < from) continue;
      std::snprintf(line, sizeof line, "%d %d 0 %.6f 0.5 3 0 0\n", from, to, horizontal);
      obn += line;
      std::snprintf(line, sizeof line, "%d %d 0 %.6f 10.0 5 0 0\n", from, to, std::atan2(horizontal, dz) * grad);
      obn += line;
      std::snprintf(line, sizeof line, "%d %d 0 %.6f 0.3 6 0 0\n", from, to, dz);
      obn += line;
    }
  }
  return obn;
}

void write_project(const TempDir& dir, const std::string& name, const Coordinates& approximate) {
  std::string cor;
  char line[128];
  for (const auto& [code, xyz] : approximate) {
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", code, xyz[0], xyz[1], xyz[2]);
    cor += line;
  }
  dir.write(name + ".cor", cor);
  dir.write(name + ".obn", observations_of_truth());
}

// The true coordinates with every coordinate but those of the fixed datum (station 1, and y of
// station 2) moved by up to 5 m.
Coordinates far_from_truth() {
  Coordinates far = truth;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> off(-5, 5);
  double largest_offset = 0;
  for (auto& [code, xyz] : far) {
    for (int c = 0; c < 3; ++c) {
      if (code == 1 || (code == 2 && c == 1)) continue;
      xyz[c] += off(random);
      largest_offset = std::max(largest_offset, std::fabs(xyz[c] - truth.at(code)[c]));
    }
  }
  EXPECT_GT(largest_offset, 4.5);
  return far;
}

TEST(NextLinearisation, FiveMetresOffConvergeToTheCoordinatesOfExactApproximations) {
  TempDir dir(false);
  // Exact approximations: one adjustment, whose coordinates the next project holds.
  write_project(dir, "EXACT", truth);
  const Iteration exact = iterate(dir, "EXACT", 1);
  ASSERT_EQ(exact.coordinates.size(), truth.size());
  write_project(dir, "FAR", far_from_truth());
  const Iteration from_far = iterate(dir, "FAR", 8);
  ASSERT_TRUE(from_far.converged) << from_far.rounds;
  EXPECT_LE(from_far.rounds, 4);
  ASSERT_EQ(from_far.coordinates.size(), truth.size());
  double largest = 0;
  for (const auto& [code, xyz] : exact.coordinates)
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(from_far.coordinates.at(code)[c] - xyz[c]));
  EXPECT_LE(largest, 0.0001 + 1e-9) << "m";  // 0.1 mm
  // The observations are exact: so is the network's answer, to the rounding of its corrections.
  for (const auto& [code, xyz] : exact.coordinates)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], truth.at(code)[c], 0.0002) << code << " " << c;
}

// The loop ends in a free network as with a fixed datum, within a few rounds. The inner
// constraints refer to the approximate coordinates, so each round moves the datum with the
// rounding of the coordinates written, and the next corrections are that rounding seen through
// the datum: taken as printed, to 0.01 cm, which is the tolerance, they stay at 0.01 cm round
// after round in this network of 150 stations. Both loops adjust the same observations with a
// minimal datum each (the defect is 4: three shifts and a turn), so the networks they end with
// differ by a shift and a turn only: every horizontal distance and height difference agrees.
TEST(NextLinearisation, TheLoopEndsConvergedInAFreeNetworkAsWithAFixedDatum) {
  TempDir dir(false);
  ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "150", "2", "GEN"}).status, 0);
  const struct {
    const char* name;
    Datum datum;
  } datums[] = {{"FIXD", fixed_datum}, {"FREE", free_network}};
  std::vector<Coordinates> ends;
  for (const auto& d : datums) {
    dir.write(std::string(d.name) + ".cor", dir.read("GEN.cor"));
    dir.write(std::string(d.name) + ".obn", dir.read("GEN.obn"));
    const Iteration it = iterate(dir, d.name, 8, d.datum);
    EXPECT_TRUE(it.converged) << d.name << " after " << it.rounds << " rounds:\n" << it.messages;
    EXPECT_LE(it.rounds, 3) << d.name << "\n" << it.messages;
    ASSERT_EQ(it.coordinates.size(), 150u);
    ends.push_back(it.coordinates);
  }
  double horizontal = 0, height = 0;  // the largest difference, m
  for (const auto& [from, p] : ends[0]) {
    for (const auto& [to, q] : ends[0]) {
      if (to <= from) continue;
      const auto& fp = ends[1].at(from);
      const auto& fq = ends[1].at(to);
      horizontal = std::max(horizontal, std::fabs(std::hypot(q[0] - p[0], q[1] - p[1]) - std::hypot(fq[0] - fp[0], fq[1] - fp[1])));
      height = std::max(height, std::fabs((q[2] - p[2]) - (fq[2] - fp[2])));
    }
  }
  EXPECT_LT(horizontal, 0.00005);  // 0.05 mm
  EXPECT_LT(height, 0.00005);
}

struct NextRun : ::testing::Test {
  TempDir dir{false};
  void SetUp() override { ASSERT_EQ(adjust_planted_example(dir).status, 0); }
  CommandRun next(std::vector<std::string> args) {
    args.insert(args.begin(), built("geofit3-next"));
    return run_command(dir.path(), args);
  }
};

TEST_F(NextRun, CorrectionsOfTheChosenSolutionAndTheDroppedObservationGoToTheNewProject) {
  namespace rs = geofit::results;
  const CommandRun run = next({"--solution", "2", "--drop", std::to_string(planted_observation), "NET", "NEW"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("NET solution 2: largest correction "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(9 stations) and NEW.obn (50 observations; left out: 32)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("not below the tolerance 0.1 mm"), std::string::npos) << run.out;
  // NEW.cor: NET.cor plus the corrections of solution 2 at full precision, written to 0.01 mm (a
  // tenth of the tolerance): they are the printed ones to the print's rounding (0.005 cm) and
  // NEW's (0.0005 cm); the fixed ones unchanged.
  const rs::Report report = rs::read_report(dir.read("NET.sl1"), "NET.sl1");
  const std::string old_text = dir.read("NET.cor"), new_text = dir.read("NEW.cor");
  const auto old_cor = rs::check_project_files(old_text, "NET.cor", dir.read("NET.obn"), "NET.obn").coordinates;
  const auto new_cor = rs::check_project_files(new_text, "NEW.cor", dir.read("NEW.obn"), "NEW.obn").coordinates;
  ASSERT_EQ(new_cor.size(), old_cor.size());
  for (size_t i = 0; i < old_cor.size(); ++i) {
    EXPECT_EQ(new_cor[i].code, old_cor[i].code);
    for (int c = 0; c < 3; ++c) {
      const double correction = report.solutions[1].stations[i].correction[c];
      const long double expected = rs::given(correction) ? old_cor[i].xyz[c] + correction / 100.0L : old_cor[i].xyz[c];
      EXPECT_NEAR(static_cast<double>(new_cor[i].xyz[c]), static_cast<double>(expected), 0.00005 + 0.000005 + 1e-9)
          << new_cor[i].code << " " << c;
    }
  }
  // Station 2's line, and the largest correction printed at the same digits, in cm.
  EXPECT_TRUE(std::regex_search(new_text, std::regex(R"(\n2 \d+\.\d{5} \d+\.\d{5} \d+\.\d{5}\n)"))) << new_text;
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(largest correction -?\d+\.\d{3} cm)"))) << run.out;
  EXPECT_EQ(new_text.substr(0, new_text.find('\n')), old_text.substr(0, old_text.find('\n')));  // station 1 is fixed
  // NEW.obn: NET.obn without the line of the planted error.
  std::string obn = dir.read("NET.obn");
  const size_t planted = obn.find("7 8 0 574.5797");
  obn.erase(planted, obn.find('\n', planted) + 1 - planted);
  EXPECT_EQ(dir.read("NEW.obn"), obn);
  // The new project runs, and without the blunder its variance factor fits the a-priori errors.
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, "NEW\n1\n1\n7\n5\n1\n0\ny\n2\nn\n\n").status, 0);
  const rs::Report again = rs::read_report(dir.read("NEW.sl1"), "NEW.sl1");
  EXPECT_EQ(again.solutions[0].observations.size(), 50u);
  EXPECT_LT(again.solutions[0].statistics.variance, 1.0);
  EXPECT_GT(report.solutions[0].statistics.variance, 2.0);
}

TEST_F(NextRun, CommandLineConventionsAndRefusalsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: geofit3-next", ""},
      {{"--version"}, 0, "geofit3-next ", ""},
      {{}, 2, "", "NAME and NEW expected"},
      {{"NET"}, 2, "", "NAME and NEW expected"},
      {{"NET", "NINECHARS"}, 2, "", "NEW must be a project name of 1 to 8 characters"},
      {{"NET", "NET"}, 2, "", "NEW must not be NAME"},
      {{"--tolerance", "0", "NET", "NEW"}, 2, "", "--tolerance needs a length in mm > 0"},
      {{"--drop", "0", "NET", "NEW"}, 2, "", "--drop needs an observation number"},
      {{"--drop", "52", "NET", "NEW"}, 2, "", "--drop 52: the report has observations 1 ... 51"},
      {{"--solution", "3", "NET", "NEW"}, 2, "", "the report has solutions 1 ... 2 only"},
      {{"--bogus", "NET", "NEW"}, 2, "", "unknown option --bogus"},
      {{"MISSING", "NEW"}, 1, "", "geofit3-next: MISSING.sl1: cannot be read (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    const CommandRun run = next(c.args);
    EXPECT_EQ(run.status, c.status) << c.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  const std::set<std::string> run_files = {"NET.cor", "NET.obn", "NET.sl1", "NET.st1"};
  EXPECT_EQ(dir.files(), run_files);
  // An existing file of NEW is kept without --force.
  dir.write("NEW.cor", "kept\n");
  const CommandRun kept = next({"NET", "NEW"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "geofit3-next: NEW.cor exists; --force overwrites it\n");
  EXPECT_EQ(dir.read("NEW.cor"), "kept\n");
  EXPECT_FALSE(dir.exists("NEW.obn"));
  EXPECT_EQ(next({"--force", "NET", "NEW"}).status, 0);
  EXPECT_NE(dir.read("NEW.cor"), "kept\n");
  // A report that is not as the adjustment writes it is refused with its line.
  std::string report = dir.read("NET.sl1");
  const size_t at = report.find("    7       1610.356");
  report.replace(at, 20, "    7      1610.356 ");
  dir.write("NET.sl1", report);
  const CommandRun broken = next({"NET", "OTHER"});
  EXPECT_EQ(broken.status, 1);
  const std::string line = std::to_string(1 + std::count(report.begin(), report.begin() + at, '\n'));
  EXPECT_EQ(broken.err.rfind("geofit3-next: NET.sl1 line " + line + ": ", 0), 0u) << broken.err;
  EXPECT_FALSE(dir.exists("OTHER.cor"));
  EXPECT_FALSE(dir.exists("OTHER.obn"));
}

// A report whose figures the repeated adjustment does not give, here one digit edited, is refused
// with its line and the figure, and nothing is written: in the first solution, in the constraint
// solution that --solution 2 takes, and a test value.
TEST_F(NextRun, AReportEditedByOneDigitIsRefusedNamingItsLine) {
  const std::string printed = dir.read("NET.sl1");
  struct Case {
    const char* text;  // its first place in the report
    const char* edited;
    const char* fault;
  };
  const Case cases[] = {
      {"1610.307     3730.121", "1610.307     3730.122", "y of station 7 is 3730.122, recomputed 3730.121"},
      {"-4.82     1.91", "-4.82     1.92", "the correction of y of station 7 is 1.92, recomputed 1.91"},
      {"574.5475    3  14.27", "574.5475    3  14.28", "ti of observation 32 is 14.28, recomputed 14.27"},
  };
  const std::set<std::string> run_files = dir.files();
  for (const Case& c : cases) {
    std::string report = printed;
    const size_t at = report.find(c.text);
    ASSERT_NE(at, std::string::npos) << c.text;
    report.replace(at, std::strlen(c.text), c.edited);
    dir.write("NET.sl1", report);
    const CommandRun run = next({"--solution", "2", "NET", "NEW"});
    const std::string line = std::to_string(1 + std::count(report.begin(), report.begin() + at, '\n'));
    EXPECT_EQ(run.status, 1) << c.fault;
    EXPECT_EQ(run.err, "geofit3-next: NET.sl1 line " + line + ": " + c.fault + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.files(), run_files) << c.fault;
  }
}

// NEW's files through links to NAME's files or to each other: with or without --force, refused
// before anything is written, and NAME's files stay as they were.
TEST_F(NextRun, AFileOfNewThatIsAnInputOrTheOtherIsAUsageError) {
  namespace fs = std::filesystem;
  fs::create_symlink("NET.cor", dir.path() + "/LINK.cor");
  fs::create_hard_link(dir.path() + "/NET.obn", dir.path() + "/HARD.obn");
  fs::create_symlink("DANG.cor", dir.path() + "/DANG.obn");  // DANG.cor is not there
  fs::create_directory(dir.path() + "/sub");
  const std::set<std::string> files = dir.files();
  std::map<std::string, std::string> before;
  for (const char* file : {"NET.cor", "NET.obn", "NET.sl1"}) before[file] = dir.read(file);
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {{"--force", "NET", "LINK"}, "the output LINK.cor is the input NET.cor"},
      {{"NET", "LINK"}, "the output LINK.cor is the input NET.cor"},
      {{"--force", "NET", "HARD"}, "the output HARD.obn is the input NET.obn"},
      {{"--force", "NET", "DANG"}, "the outputs DANG.cor and DANG.obn are one file"},
      {{"--force", "sub/../NET", "LINK"}, "the output sub/../LINK.cor is the input sub/../NET.cor"},
  };
  for (const Case& c : cases) {
    const CommandRun run = next(c.args);
    EXPECT_EQ(run.status, 2) << c.fault;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("geofit3-next: " + c.fault + "\nusage: geofit3-next", 0), 0u) << run.err;
    EXPECT_EQ(dir.files(), files) << c.fault;
    for (const auto& [file, text] : before) EXPECT_EQ(dir.read(file), text) << file << " after " << c.fault;
  }
}

// NEW.cor is made before NEW.obn is tried, but neither takes its place until both are complete.
TEST_F(NextRun, AFileOfNewThatCannotBeWrittenLeavesBothAsTheyWere) {
  dir.write("NEW.cor", "kept\n");
  std::filesystem::create_directory(dir.path() + "/NEW.obn");
  const std::set<std::string> files = dir.files();
  const CommandRun run = next({"--force", "NET", "NEW"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "geofit3-next: NEW.obn cannot be written (Is a directory)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.read("NEW.cor"), "kept\n");
  EXPECT_EQ(dir.files(), files);
}

// Every line the program prints begins with its name, started by its full path as here, the usage
// text aside.
TEST_F(NextRun, EveryMessageBeginsWithTheProgramsName) {
  const std::vector<std::string> cases[] = {
      {"NET", "NEW"}, {"--drop", "3", "--solution", "2", "--force", "NET", "NEW"}, {"-t", "1000", "--force", "NET", "NEW"},
      {"NET", "NEW"}, {"NET"}, {"--bogus", "NET", "NEW"}, {"MISSING", "NEW"}, {"NET", "NET"},
  };
  size_t lines_seen = 0;
  for (const auto& args : cases) {
    const CommandRun run = next(args);
    std::istringstream lines(run.out + run.err);
    for (std::string line; std::getline(lines, line); ++lines_seen) {
      if (line.rfind("usage: ", 0) != 0 && line.rfind("       geofit3-next", 0) != 0) {
        EXPECT_EQ(line.rfind("geofit3-next: ", 0), 0u) << line;
      }
    }
  }
  EXPECT_GE(lines_seen, 3u * 3 + 5);
}

// Numbers of a text that are a zero with a minus sign: "-0", "-0.00", not "-0.01" nor "x-0".
size_t negative_zeros(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("-0"); at != std::string::npos; at = text.find("-0", at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.')) continue;
    size_t end = at + 2;
    if (end < text.size() && text[end] == '.') ++end;
    while (end < text.size() && text[end] == '0') ++end;
    if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) ++n;
  }
  return n;
}

// HILLNET once linearised again: the corrections of the second adjustment are below the
// report's 0.01 cm, and the report prints some as "-0.00", as it does errors. Printed by the
// companions, a zero has no sign, also the largest correction that geofit3-next prints rounded.
TEST(NextNegativeZero, AFigureThatRoundsToZeroIsPrintedWithoutASign) {
  TempDir dir(false);
  const std::string stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";
  dir.write("NET.cor", read_fixture(stem + ".cor"));
  dir.write("NET.obn", read_fixture(stem + ".obn"));
  const auto adjust = [&](const std::string& name) {
    return run_command(dir.path(), {built("geofit3")}, name + "\n1\n1\n7\n5\n1\n0\ny\n2\nn\n\n").status;
  };
  ASSERT_EQ(adjust("NET"), 0);
  ASSERT_EQ(run_command(dir.path(), {built("geofit3-next"), "NET", "R1"}).status, 0);
  ASSERT_EQ(adjust("R1"), 0);
  ASSERT_GT(negative_zeros(dir.read("R1.sl1")), 0u) << "the report prints no -0.00: the case is not made";
  // At a tolerance of 1 m the correction is printed to 0.01 cm, to which the largest, -0.001 cm,
  // rounds.
  const CommandRun step = run_command(dir.path(), {built("geofit3-next"), "--tolerance", "1000", "R1", "R2"});
  ASSERT_EQ(step.status, 0) << step.err;
  EXPECT_NE(step.out.find("largest correction 0.00 cm"), std::string::npos) << step.out;
  EXPECT_EQ(negative_zeros(step.out), 0u) << step.out;
  const CommandRun view = run_command(dir.path(), {built("geofit3-view"), "--json", "--csv", "R1"});
  ASSERT_EQ(view.status, 0) << view.err;
  for (const char* file : {"R1.html", "R1.json", "R1.csv"}) EXPECT_EQ(negative_zeros(dir.read(file)), 0u) << file;
  // The JSON's numbers, read by a JSON library: no zero with its sign bit set.
  size_t zeros = 0, signed_zeros = 0;
  const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_number_float() && j.get<double>() == 0) ++zeros, signed_zeros += std::signbit(j.get<double>());
    if (j.is_structured())
      for (const auto& element : j) walk(element);
  };
  walk(nlohmann::json::parse(dir.read("R1.json")));
  EXPECT_GT(zeros, 0u);
  EXPECT_EQ(signed_zeros, 0u);
}

// A file of NEW that is a loop of symlinks cannot be looked up, nor written: refused as an output
// that cannot be written, with the reason.
TEST_F(NextRun, AFileOfNewInALoopOfSymlinksIsAFileThatCannotBeWritten) {
  namespace fs = std::filesystem;
  fs::create_symlink("LOOP.obn", dir.path() + "/LOOP.cor");
  fs::create_symlink("LOOP.cor", dir.path() + "/LOOP.obn");
  const CommandRun run = next({"NET", "LOOP"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "geofit3-next: LOOP.cor cannot be written (Too many levels of symbolic links)\n");
}

}  // namespace
