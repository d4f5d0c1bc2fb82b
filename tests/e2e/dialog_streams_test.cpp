// Random dialog streams: the built program on the demonstration project, driven by seeded random
// answer streams (a prefix of a walk through the dialogs, then keys, lines, numbers and junk, the
// end of input at a random point, also inside a line). Every run must end with a status that the
// README allows (0, 1, 130), without a sanitizer report (the sanitizer build), within its time,
// leave no file but the project's, its report and its final file, and leave a complete report or
// none. A failing stream is printed with its seed, so that it can be run again by hand.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_tree.h"
#include "fixture.h"
#include "temp_dir.h"

namespace {

constexpr int streams = 160;
constexpr unsigned first_seed = 20240611;
constexpr auto time_limit = std::chrono::seconds(30);

// The walks through the dialogs of the README: fixed coordinates with snooping, a constraint and
// the final file; and a free network with one constraint of each other type.
const std::vector<std::string> walks[] = {
    {"HILLNET\n", "1\n", "1\n", "7\n", "5\n", "1\n", "0\n", "y\n", "1\n", "2\n", "1\n", "2\n", "858.955\n", " \n",
     "2\n", "y\n", "\n"},
    {"HILLNET\n", "2\n", "n\n", "1\n", "1\n", "1\n", "2\n", "9\n", "8\n", " ", "1\n", "3\n", "7\n", "1\n", "951.917\n",
     " ", "1\n", "4\n", "1\n", "9\n", " ", "2\n", "n\n", " "}};

std::string pick(std::mt19937& rng, const std::vector<std::string>& choices) {
  return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng)];
}

// One answer of a random kind: the kinds that the dialogs read, and the ones they must survive.
std::string random_answer(std::mt19937& rng) {
  auto number = [&](int low, int high) { return std::to_string(std::uniform_int_distribution<int>(low, high)(rng)) + "\n"; };
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: case 1: return number(-1, 9);                      // options, menus, fix types, codes
    case 2: return pick(rng, {"0\n", "10\n", "32767\n", "40000\n", "-3\n", "HILLNET\n"});
    case 3: return pick(rng, {"858.955\n", "951.917\n", "0\n", "-5\n", "1e300\n", "0x10\n", "nan\n", "1e7\n", "12abc\n"});
    case 4: return pick(rng, {"y\n", "n\n", "Y\n", "N\n", "yes\n", "x\n"});
    case 5: return pick(rng, {" ", "\x1b", "\r", "q", std::string("\0H", 2), std::string("\0;", 2)});  // keys
    case 6: return pick(rng, {"\n", "   \n", "\t\n", "\r\n"});
    case 7: {
      std::string junk(std::uniform_int_distribution<size_t>(0, 60)(rng), ' ');
      for (char& c : junk) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
      return junk + "\n";
    }
    case 8: return std::string(std::uniform_int_distribution<size_t>(80, 400)(rng), 'x') + "\n";
    default: return number(1, 9);
  }
}

std::string random_stream(unsigned seed) {
  std::mt19937 rng(seed);
  const auto& walk = walks[seed % 2];
  std::string text;
  const size_t prefix = std::uniform_int_distribution<size_t>(0, walk.size())(rng);
  for (size_t t = 0; t < prefix; ++t) text += walk[t];
  const int extra = std::uniform_int_distribution<int>(0, 30)(rng);
  for (int t = 0; t < extra; ++t) text += random_answer(rng);
  // The end of input anywhere in the stream (inside a line too), or after all of it.
  if (std::bernoulli_distribution(0.6)(rng) && !text.empty())
    text.resize(std::uniform_int_distribution<size_t>(0, text.size())(rng));
  return text;
}

struct StreamRun {
  unsigned seed;
  std::string input;
  std::unique_ptr<TempDir> dir;
  pid_t pid = -1;
  int status = -1;  // exit status; -1 when killed or ended by a signal
  bool timed_out = false;
};

void start(StreamRun& run) {
  run.dir = std::make_unique<TempDir>(false);
  for (const char* ext : {".cor", ".obn"})
    std::filesystem::copy_file(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext, run.dir->path() + "/HILLNET" + ext);
  // The input and the standard error live beside the run's directory, not in it.
  const std::string input = run.dir->path() + ".input", errors = run.dir->path() + ".stderr";
  { std::ofstream(input, std::ios::binary) << run.input; }
  const std::string program = built("geofit3");
  run.pid = fork();
  if (run.pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(run.dir->path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A sanitizer report gets an exit status of its own, beside its text on standard error.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

void finish(StreamRun& run) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int wstatus = 0;
  while (waitpid(run.pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// A line " K. TEXT" (the heading of solution K, returned) or " K.S TEXT" (its section S).
int heading(const std::string& line, int& section) {
  size_t at = 1;
  if (line.size() < 4 || line[0] != ' ' || !std::isdigit(static_cast<unsigned char>(line[1]))) return 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  if (at + 2 >= line.size() || line[at] != '.') return 0;
  section = line[at + 1] == ' ' ? 0 : line[at + 1] - '0';
  if (section < 0 || section > 4 || (section > 0 && line[at + 2] != ' ')) return 0;
  return std::stoi(line.substr(1, at - 1));
}

// A row of the adjusted data: four whole numbers and a number.
bool data_row(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int f = 0; f < 5; ++f) {
    if (!(fields >> field)) return false;
    char* end = nullptr;
    if (f < 4) std::strtol(field.c_str(), &end, 10); else std::strtod(field.c_str(), &end);
    if (*end != '\0') return false;
  }
  return true;
}

// A complete report: solutions 1 .. K, each with its sections 1 to 4 in order, every section 2
// with a row for each of the 51 observations, every section 4 with the points of the first
// solution, each with its covariance matrix and error ellipses, and the file ends with the last
// line of the last of them.
std::string report_fault(const std::string& report) {
  struct Solution {
    int sections = 0, rows = 0, covariances = 0, ellipsoids = 0, ellipses = 0;
    int constant = 0, planeless = 0;  // "remains constant" lines of the point; points with two
    std::string points;
  };
  std::vector<Solution> solutions;
  std::istringstream lines(report);
  std::string line, last;
  for (; std::getline(lines, line); last = line) {
    int section = 0;
    if (const int k = heading(line, section)) {
      if (section == 0 && k == static_cast<int>(solutions.size()) + 1) solutions.emplace_back();
      else if (section == 0 || k != static_cast<int>(solutions.size()) || section != solutions.back().sections + 1)
        return "the heading \"" + line + "\" out of order";
      else solutions.back().sections = section;
      continue;
    }
    if (solutions.empty()) continue;
    Solution& sol = solutions.back();
    if (sol.sections == 2 && data_row(line)) ++sol.rows;
    if (sol.sections != 4) continue;
    if (line.rfind(" Point:", 0) == 0) {
      sol.points += line + ";";
      sol.constant = 0;
    }
    // A point fixed in two coordinates has its covariance matrix only: no plane for an ellipse.
    if (line.find("remains constant") != std::string::npos && ++sol.constant == 2) ++sol.planeless;
    sol.covariances += line.find("COVARIANCE MATRIX") != std::string::npos;
    sol.ellipsoids += line.find("ERROR ELLIPSOID") != std::string::npos;
    sol.ellipses += line.find("ERROR ELLIPSES") != std::string::npos;
  }
  if (solutions.empty()) return "no solution";
  for (size_t k = 0; k < solutions.size(); ++k) {
    const Solution& sol = solutions[k];
    const std::string name = "solution " + std::to_string(k + 1);
    const int points = static_cast<int>(std::count(sol.points.begin(), sol.points.end(), ';'));
    if (sol.sections != 4) return name + " ends after its section " + std::to_string(sol.sections);
    if (sol.rows != 51) return name + " has " + std::to_string(sol.rows) + " rows of adjusted data";
    if (points == 0 || sol.points != solutions[0].points) return name + " has the points " + sol.points;
    // A point fixed in one coordinate has no ellipsoid, only its ellipse in the free plane; one
    // fixed in two has neither.
    if (sol.covariances != points || sol.ellipsoids > points || sol.ellipses != points - sol.planeless)
      return name + " has a point without its matrix or ellipses";
  }
  if (report.back() != '\n' || last.find("  G  ") == std::string::npos) return "the report ends inside a point";
  return "";
}

std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c >= 32 && c < 127) out += static_cast<char>(c);
    else { char hex[8]; std::snprintf(hex, sizeof hex, "\\x%02x", c); out += hex; }
  }
  return out;
}

std::string run_fault(const StreamRun& run) {
  if (run.timed_out) return "no end within the time limit";
  if (run.status != 0 && run.status != 1 && run.status != 130) return "exit status " + std::to_string(run.status);
  const std::string errors = read_fixture(run.dir->path() + ".stderr");
  for (const char* report : {"Sanitizer", "runtime error:"})
    if (errors.find(report) != std::string::npos) return "a sanitizer report:\n" + errors;
  for (const std::string& file : run.dir->files())
    if (file != "HILLNET.cor" && file != "HILLNET.obn" && file != "HILLNET.sl1" && file != "HILLNET.st1")
      return "the run left " + file;
  if (run.dir->exists("HILLNET.sl1"))
    if (std::string fault = report_fault(run.dir->read("HILLNET.sl1")); !fault.empty()) return "an incomplete report: " + fault;
  if (run.dir->exists("HILLNET.st1")) {
    const std::string st1 = run.dir->read("HILLNET.st1");
    if (std::count(st1.begin(), st1.end(), '\n') != 6) return "an incomplete final file:\n" + st1;
  }
  return "";
}

TEST(DialogStreams, EveryRandomStreamEndsInAnAllowedWay) {
  const unsigned parallel = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  std::map<std::string, int> ends;  // how the streams ended, to see that they went deep
  std::string kept;                 // a complete report, to see that a cut one is told from it
  for (int first = 0; first < streams; first += static_cast<int>(parallel)) {
    std::vector<StreamRun> batch;
    for (int s = first; s < std::min(streams, first + static_cast<int>(parallel)); ++s) {
      const unsigned seed = first_seed + static_cast<unsigned>(s);
      batch.push_back({seed, random_stream(seed), nullptr});
    }
    for (StreamRun& run : batch) start(run);
    for (StreamRun& run : batch) finish(run);
    for (StreamRun& run : batch) {
      const std::string fault = run_fault(run);
      EXPECT_EQ(fault, "") << "seed " << run.seed << ", status " << run.status << ", input \"" << escaped(run.input) << "\"";
      ++ends[run.dir->exists("HILLNET.sl1") ? "report kept" : "no report"];
      if (kept.empty() && run.dir->exists("HILLNET.sl1") && fault.empty()) kept = run.dir->read("HILLNET.sl1");
      ++ends["status " + std::to_string(run.status)];
      std::filesystem::remove(run.dir->path() + ".input");
      std::filesystem::remove(run.dir->path() + ".stderr");
    }
  }
  // The streams reach the end of a run with its report often enough to test it.
  EXPECT_GE(ends["report kept"], streams / 20);
  for (size_t cut : {kept.size() / 3, kept.size() - kept.size() / 7, kept.size() - 40})
    EXPECT_NE(report_fault(kept.substr(0, cut)), "") << "a report cut at " << cut << " of " << kept.size();
  for (const auto& [end, count] : ends) std::printf("%s: %d\n", end.c_str(), count);
}

}  // namespace
