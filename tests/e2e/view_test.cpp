// geofit3-view on a run of the built geofit3: the page names the planted gross error as the
// largest ti above the critical value and has one view per solution and one station element per
// station; the JSON agrees with the final coordinate file of the run; the command line and its
// exit statuses; missing and refused reports write nothing; an output that is an input or another
// output is a usage error; an output that cannot be written leaves every output as it was; every
// message begins with the program's name, and a line names what was written; a project name that
// is not UTF-8 gives a JSON file and a page that are.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "viewed_run.h"

namespace {


struct ViewRun : ::testing::Test {
  TempDir dir{false};
  void SetUp() override { ASSERT_EQ(adjust_planted_example(dir).status, 0); }
  CommandRun view(std::vector<std::string> args) {
    args.insert(args.begin(), built("geofit3-view"));
    return run_command(dir.path(), args);
  }
};

TEST_F(ViewRun, PageNamesThePlantedErrorAndShowsEverySolutionAndStation) {
  const std::string report = dir.read("NET.sl1");
  const CommandRun run = view({"--json", "--csv", "NET"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "NET.st1", "NET.html", "NET.json", "NET.csv", "NET-observations.csv"}));
  EXPECT_EQ(dir.read("NET.sl1"), report);  // never changed

  const std::string page = dir.read("NET.html");
  EXPECT_EQ(occurrences(page, " data-solution=\""), 2u);
  EXPECT_EQ(occurrences(page, "<g class=\"station\""), 2u * 9u);
  // The ranked list of suspects begins with the planted observation, which is also flagged in
  // the plan of the first solution.
  const size_t first_suspect = page.find("<tr class=\"suspect\"");
  ASSERT_NE(first_suspect, std::string::npos);
  const std::string planted_row = "<tr class=\"suspect\" data-obs=\"" + std::to_string(planted_observation) + "\"";
  EXPECT_EQ(page.compare(first_suspect, planted_row.size(), planted_row), 0) << page.substr(first_suspect, 60);
  EXPECT_NE(page.find("<g class=\"flagged\" data-obs=\"" + std::to_string(planted_observation) + "\""), std::string::npos);
  EXPECT_NE(page.find("the SPATIAL distance between the points (7, 1) is fixed to 951.921(m)"), std::string::npos);

  const nlohmann::json j = nlohmann::json::parse(dir.read("NET.json"));
  ASSERT_EQ(j["solutions"].size(), 2u);
  const nlohmann::json& snooping = j["solutions"][0]["statistics"]["snooping"];
  ASSERT_FALSE(snooping["flagged"].empty());
  EXPECT_EQ(snooping["flagged"][0], planted_observation);
  double largest = 0;
  int largest_at = 0;
  for (const auto& o : j["solutions"][0]["observations"])
    if (!o["ti"].is_null() && std::fabs(o["ti"].get<double>()) > largest)
      largest = std::fabs(o["ti"].get<double>()), largest_at = o["number"];
  EXPECT_EQ(largest_at, planted_observation);
  EXPECT_GT(largest, snooping["critical_value"].get<double>());
  EXPECT_EQ(j["solutions"][1]["constraints"][0]["distance_m"].get<double>(), 951.921);
  EXPECT_EQ(j["solutions"][1]["statistics"]["constraint_test"]["k"], 1);

  // The final coordinate file holds the instrument stations of the last solution, written by
  // another writer of the run to three decimals; NAME.json has them at full precision.
  std::istringstream st1(dir.read("NET.st1"));
  int code, checked = 0;
  double xyz[3];
  while (st1 >> code >> xyz[0] >> xyz[1] >> xyz[2]) {
    for (const auto& st : j["solutions"][1]["stations"]) {
      if (st["code"] != code) continue;
      EXPECT_TRUE(st["instrument_station"].get<bool>());
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(st["adjusted"][c].get<double>(), xyz[c], 0.0005) << code;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);  // stations 1, 3, 5, 7, 9 and 8
  EXPECT_EQ(occurrences(dir.read("NET.csv"), "\n"), 11u);  // the ellipses' line, the heading, 9 stations
  EXPECT_EQ(occurrences(dir.read("NET-observations.csv"), "\n"), 1 + j["solutions"][0]["observations"].size());
}

TEST_F(ViewRun, CommandLineConventions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: geofit3-view", ""},
      {{"-h"}, 0, "Exit status: 0", ""},
      {{"--version"}, 0, "geofit3-view ", ""},
      {{}, 2, "", "geofit3-view: no project NAME\nusage: geofit3-view"},
      {{"NET", "NET"}, 2, "", "more than one NAME"},
      {{"--bogus", "NET"}, 2, "", "unknown option --bogus"},
      {{"--alpha", "1.5", "NET"}, 2, "", "--alpha needs a level 0 < A < 1"},
      {{"--confidence", "x", "NET"}, 2, "", "--confidence needs a probability"},
      {{"NET", "-o"}, 2, "", "option -o needs a value"},
      {{"--power", "1", "NET"}, 2, "", "--power needs a probability 0 < B < 1"},
      {{"--alpha0", "0", "NET"}, 2, "", "--alpha0 needs a level"},
      {{"--weak", "-0.1", "NET"}, 2, "", "--weak needs a redundancy number"},
      {{"--tolerance", "20mm+", "NET"}, 2, "", "--tolerance needs A mm + B ppm"},
      {{"--tolerance", "20cm", "NET"}, 2, "", "--tolerance needs A mm + B ppm"},
      {{"--tolerance", "-5mm", "NET"}, 2, "", "--tolerance needs A mm + B ppm"},
      {{"--tolerance", "5mm+50", "NET"}, 2, "", "--tolerance needs A mm + B ppm"},
      {{"--pairs", "missing.txt", "NET"}, 1, "", "geofit3-view: missing.txt cannot be read"},
  };
  for (const Case& c : cases) {
    const CommandRun run = view(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.size();
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "NET.st1"}));
  const CommandRun named = view({"-o", "plan.html", "--confidence", "0.95", "--alpha", "0.01", "NET"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(dir.exists("plan.html"));
  EXPECT_FALSE(dir.exists("NET.html"));
  EXPECT_NE(dir.read("plan.html").find("95.0 % confidence ellipses"), std::string::npos);
}

// The options of the reliability and the relative precision as NAME.json shows them: every pair
// or the pairs of a file, a tolerance that some pairs pass and others fail, the confidence applied
// to the ellipses and the pairs alike; a pairs file with a fault is refused with its line.
TEST_F(ViewRun, PairsToleranceAndConfidenceReachTheJson) {
  auto json_of = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--json");
    args.push_back("NET");
    const CommandRun run = view(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(dir.read("NET.json"));
  };
  const nlohmann::json standard = json_of({});
  const auto& first = standard["solutions"][0];
  EXPECT_NEAR(first["statistics"]["reliability"]["redundancy_sum"].get<double>(),
              first["statistics"]["degrees_of_freedom"].get<double>(), 1e-6);
  EXPECT_EQ(first["statistics"]["k_2d"], 1.0);
  EXPECT_TRUE(first["pairs"][0]["tolerance_mm"].is_null());

  // A tolerance of the median semi-axis: about half of the pairs pass it.
  std::vector<double> axes;
  const nlohmann::json measured = json_of({"--pairs", "all", "--confidence", "0.95"});
  for (const auto& p : measured["solutions"][0]["pairs"]) axes.push_back(p["a_mm"].get<double>());
  ASSERT_EQ(axes.size(), 9u * 8u / 2u);
  std::sort(axes.begin(), axes.end());
  const double median_mm = std::round(axes[axes.size() / 2] * 10) / 10;
  char tolerance_text[40];
  std::snprintf(tolerance_text, sizeof tolerance_text, "%.1fmm+2ppm", median_mm - 1);
  const nlohmann::json every = json_of({"--pairs", "all", "--tolerance", tolerance_text, "--confidence", "0.95"});
  const auto& all = every["solutions"][0];
  const double k = all["statistics"]["k_2d"].get<double>();
  EXPECT_GT(k, 2.4);  // sqrt(2 F(0.95; 2, f)) for f about 24
  int passed = 0, failed = 0;
  for (const auto& p : all["pairs"]) {
    const double tolerance = median_mm - 1 + 2e-6 * p["distance_m"].get<double>() * 1000;
    EXPECT_NEAR(p["tolerance_mm"].get<double>(), tolerance, 1e-9);
    EXPECT_EQ(p["passed"].get<bool>(), p["a_mm"].get<double>() <= tolerance);
    (p["passed"].get<bool>() ? passed : failed) += 1;
  }
  EXPECT_GT(passed, 0);
  EXPECT_GT(failed, 0);
  // The ellipses scale by k, each station's and each pair's alike.
  for (size_t i = 0; i < first["stations"].size(); ++i) {
    const auto& e = first["stations"][i]["horizontal_ellipse"];
    if (e.is_null()) continue;
    EXPECT_NEAR(all["stations"][i]["horizontal_ellipse"]["a_mm"].get<double>(), k * e["a_mm"].get<double>(), 1e-9);
  }
  for (const auto& p : first["pairs"]) {
    for (const auto& q : all["pairs"]) {
      if (q["from"] == p["from"] && q["to"] == p["to"]) {
        EXPECT_NEAR(q["a_mm"].get<double>(), k * p["a_mm"].get<double>(), 1e-9);
      }
    }
  }

  dir.write("pairs.txt", "# checked lines\n2 3\n\n5 9\n");
  EXPECT_EQ(json_of({"--pairs", "pairs.txt"})["solutions"][1]["pairs"].size(), 2u);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {{"2 3\n2 77\n", "pairs.txt line 2: station 77 is not in the network"},
                        {"2\n", "pairs.txt line 1: \"FROM TO\" expected"},
                        {"2 3 4\n", "pairs.txt line 1: \"FROM TO\" expected"},
                        {"3 3\n", "pairs.txt line 1: a pair needs two different stations"}};
  for (const Case& c : cases) {
    dir.write("pairs.txt", c.text);
    std::filesystem::remove(dir.path() + "/NET.json");
    const CommandRun run = view({"--json", "--pairs", "pairs.txt", "NET"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(std::string("geofit3-view: ") + c.message, 0), 0u) << run.err;
    EXPECT_FALSE(dir.exists("NET.json"));
  }
}

// A missing report is told in one line; a report that is not as the adjustment writes it is
// refused with its line; in both cases nothing is written.
TEST_F(ViewRun, MissingAndBrokenReportsAreRefusedAndNothingIsWritten) {
  const CommandRun missing = view({"OTHER"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "geofit3-view: OTHER.sl1: cannot be read (No such file or directory)\n");
  const std::string report = dir.read("NET.sl1");
  auto line_of = [&](const std::string& needle) {
    return 1 + std::count(report.begin(), report.begin() + report.find(needle), '\n');
  };
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {" 2. THE SOLUTION", " 3. THE SOLUTION",
       "NET.sl1 line " + std::to_string(line_of(" 2. THE SOLUTION")) + ": \" 2. THE SOLUTION INCLUDES"},
      {"points (7, 1) is fixed", "points (7, 12) is fixed",
       "NET.sl1 line " + std::to_string(line_of("points (7, 1) is fixed")) + ": the constraint names a station"},
      {"     - degrees of freedom              =     25", "     - degrees of freedom              =    25",
       "NET.sl1 line " + std::to_string(line_of("=     25")) + ": the degrees of freedom expected"},
      {" 2.4 ACCURACY", " 3.4 ACCURACY", "NET.sl1 line " + std::to_string(line_of(" 2.4 ACCURACY")) + ": \" 2.4 ACCURACY"},
  };
  for (const Case& c : cases) {
    std::string broken = report;
    broken.replace(broken.find(c.from), c.from.size(), c.to);
    dir.write("NET.sl1", broken);
    const CommandRun run = view({"--json", "--csv", "NET"});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err.rfind("geofit3-view: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(occurrences(run.err, "\n"), 1u) << run.err;
  }
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NET.cor", "NET.obn", "NET.sl1", "NET.st1"}));
}

// The run's files under other names (a symlink, a hard link, "sub/../") and two outputs in one
// file: each is refused before anything is written, and the run's files stay as they were.
TEST_F(ViewRun, AnOutputThatIsAnInputOrAnotherOutputIsAUsageError) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() + "/sub");
  fs::create_symlink("NET.sl1", dir.path() + "/report.html");
  fs::create_hard_link(dir.path() + "/NET.cor", dir.path() + "/copy.html");
  const std::set<std::string> files = dir.files();
  std::map<std::string, std::string> before;
  for (const char* file : {"NET.cor", "NET.obn", "NET.sl1", "NET.st1"}) before[file] = dir.read(file);
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {{"-o", "NET.cor", "NET"}, "the output NET.cor is the input NET.cor"},
      {{"-o", "NET.obn", "NET"}, "the output NET.obn is the input NET.obn"},
      {{"--output", "NET.sl1", "NET"}, "the output NET.sl1 is the input NET.sl1"},
      {{"-o", "sub/../NET.cor", "NET"}, "the output sub/../NET.cor is the input NET.cor"},
      {{"-o", "report.html", "NET"}, "the output report.html is the input NET.sl1"},
      {{"-o", "copy.html", "--json", "NET"}, "the output copy.html is the input NET.cor"},
      {{"--json", "-o", "NET.json", "NET"}, "the outputs NET.json and NET.json are one file"},
      {{"--csv", "--json", "-o", "sub/../NET.csv", "NET"}, "the outputs sub/../NET.csv and NET.csv are one file"},
  };
  for (const Case& c : cases) {
    const CommandRun run = view(c.args);
    EXPECT_EQ(run.status, 2) << c.fault;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("geofit3-view: " + c.fault + "\nusage: geofit3-view", 0), 0u) << run.err;
    EXPECT_EQ(dir.files(), files) << c.fault;
    for (const auto& [file, text] : before) EXPECT_EQ(dir.read(file), text) << file << " after " << c.fault;
  }
}

// The page is made before the JSON and CSV files are tried, but nothing takes the place of an
// output until every one is complete: an output that cannot be written leaves the others as they
// were, and no draft behind.
TEST_F(ViewRun, AnOutputThatCannotBeWrittenLeavesEveryOutputAsItWas) {
  dir.write("NET.html", "the page of an earlier run\n");
  std::filesystem::create_directory(dir.path() + "/NET.csv");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--json", "--csv", "NET"}, "geofit3-view: NET.csv cannot be written (Is a directory)\n"},
      {{"--json", "-o", "none/plan.html", "NET"}, "geofit3-view: none/plan.html cannot be written (No such file or directory)\n"},
  };
  const std::set<std::string> files = dir.files();
  for (const Case& c : cases) {
    const CommandRun run = view(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.files(), files) << c.message;
    EXPECT_EQ(dir.read("NET.html"), "the page of an earlier run\n") << c.message;
  }
}

// Every line the program prints begins with its name, started by its full path as here, the usage
// text aside; a run that writes names its files in one line.
TEST_F(ViewRun, EveryMessageBeginsWithTheProgramsName) {
  std::filesystem::create_directory(dir.path() + "/sub");
  for (const char* file : {"NET.cor", "NET.obn", "NET.sl1"}) dir.write(std::string("sub/") + file, dir.read(file));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // the whole of standard output
  };
  const Case cases[] = {
      {{"NET"}, 0, "geofit3-view: wrote NET.html\n"},
      {{"--json", "--csv", "NET"}, 0, "geofit3-view: wrote NET.html, NET.json, NET.csv, NET-observations.csv\n"},
      {{"--csv", "-o", "plan.html", "sub/NET"}, 0, "geofit3-view: wrote plan.html, sub/NET.csv, sub/NET-observations.csv\n"},
      {{"--bogus", "NET"}, 2, ""},
      {{"-o", "NET.sl1", "NET"}, 2, ""},
      {{"OTHER"}, 1, ""},
      {{"-o", "sub", "NET"}, 1, ""},
  };
  for (const Case& c : cases) {
    const CommandRun run = view(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.empty(), c.status == 0) << run.err;
    std::istringstream lines(run.out + run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("usage: ", 0) != 0 && line.rfind("       geofit3-view", 0) != 0) {
        EXPECT_EQ(line.rfind("geofit3-view: ", 0), 0u) << line;
      }
    }
  }
}

// geofit3 takes the name M\xFCN (Latin-1) and prints it in the report's header; geofit3-view
// reads that report for that name and writes a JSON file and a page that are UTF-8, with the byte
// that is not written as \xFC.
TEST(ViewNonUtf8Name, TheRunOfALatin1NameIsViewed) {
  TempDir dir(false);
  const std::string name = "M\xFCN";
  const std::string stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";
  dir.write(name + ".cor", read_fixture(stem + ".cor"));
  dir.write(name + ".obn", read_fixture(stem + ".obn"));
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, name + "\n1\n1\n7\n5\n1\n0\nn\n2\nn\n\n").status, 0);
  EXPECT_NE(dir.read(name + ".sl1").find(" (*) PROJECT NAME:      " + name + " "), std::string::npos);
  const CommandRun run = run_command(dir.path(), {built("geofit3-view"), "--json", "--csv", name});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(dir.read(name + ".json"));
  EXPECT_EQ(j["project"], "M\\xFCN");
  EXPECT_EQ(j["solutions"][0]["stations"].size(), 9u);
  const std::string page = dir.read(name + ".html");
  EXPECT_NO_THROW((void)nlohmann::json(page).dump()) << "the page is not UTF-8";
  EXPECT_NE(page.find("<h1>M\\xFCN \u2013 adjustment of the 3-D network</h1>"), std::string::npos);
}

// An interrupt in the middle of the repeated adjustment ends geofit3-view with status 130 and
// takes its private directory with everything in it: nothing is left in $TMPDIR, and nothing is
// written beside the project.
TEST(ViewInterrupt, LeavesNothingInTheTemporaryDirectory) {
  TempDir dir{false}, tmp{false};
  ASSERT_EQ(run_command(dir.path(), {built("bench/gen_net"), "400", "4", "NET"}).status, 0);
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, "NET\n2\ny\n2\nn\n\n").status, 0);
  const std::set<std::string> before = dir.files();
  const std::string view = built("geofit3-view");
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0 || setenv("TMPDIR", tmp.path().c_str(), 1) != 0) _exit(126);
    execl(view.c_str(), view.c_str(), "NET", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The private directory appears once the run's files are read; the interrupt comes while it is there.
  bool seen = false;
  int wstatus = 0;
  while (!seen && waitpid(pid, &wstatus, WNOHANG) == 0) {
    seen = !std::filesystem::is_empty(tmp.path());
    if (!seen) usleep(200);
  }
  ASSERT_TRUE(seen) << "the repetition ended before it was seen";
  kill(pid, SIGINT);
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 130);
  for (const auto& left : std::filesystem::recursive_directory_iterator(tmp.path())) ADD_FAILURE() << "left " << left.path();
  EXPECT_EQ(dir.files(), before);
}

}  // namespace
