// E2E_BENCH: end-to-end runs of generated networks: a free network, data snooping and one added
// constraint of each type.
//
// Usage
//   bench_e2e [--plain-up-to K] [--against OTHER] GEOFIT3 GEN_NET [N ...]
//                                                          (default N: 100 300 1000 2000)
//   Run it also under `taskset -c 0,1` for the table on two cores (`make bench` does both).
//   With --against, OTHER (another build of the program) is piped the same answers on every
//   network, in turn with GEOFIT3, three times each, and the least times are compared.
// Purpose
//   For every N a network is generated (gen_net N 1 NET) in a temporary directory and adjusted
//   twice:
//   - by the built program with its input piped in: wall time and peak resident memory;
//   - in-process, in a child process of its own, through the same steps as the program, each
//     timed: observation pass, orientation elimination, datum and inversion, residuals and
//     snooping, accuracy, constraints; with the fast kernels and, up to K stations (default
//     1000), again with the plain loops.
//   The peak memory is also given against the arrays the algorithm cannot do without: the
//   packed coordinate block n and the orientation rows of the sets by their own unknowns.
//   Then the cost of the progress of the long steps: the in-process run of PROGRESS_N stations
//   with the progress shown (to a counter, at the terminal's rate) and without it, five times
//   each in turn: the least wall and processor time of each.
// Output
//   One table on standard output.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "report/report.h"
#include "solution/parallel.h"
#include "solution/solution.h"
#include "bench.h"

using namespace geofit;
using Clock = std::chrono::steady_clock;

namespace {

int plain_up_to = 1000;  // the plain loops take minutes beyond this
constexpr int progress_n = 1000;
constexpr int progress_rounds = 5;
constexpr int against_rounds = 3;

long progress_lines = 0;
void count_progress_line(const std::string&) { ++progress_lines; }

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The answers: free network, data snooping, one constraint of each type between stations of the
// first two rows of the grid, no final file.
std::string answers(const std::string& cor, int count) {
  std::map<int, std::array<double, 3>> at;
  std::ifstream in(cor);
  int code;
  double px, py, pz;
  while (in >> code >> px >> py >> pz) at[code] = {px, py, pz};
  const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
  const int a = 1, b = 2, c = side + 1, d = side + 2;
  const double dx = at[b][0] - at[a][0], dy = at[b][1] - at[a][1], dz = at[b][2] - at[a][2];
  char text[512];
  std::snprintf(text, sizeof text,
                "NET\n2\ny\n"
                "1\n1\n%d\n%d\n%d\n%d\n "
                "1\n2\n%d\n%d\n%.4f\n "
                "1\n3\n%d\n%d\n%.4f\n "
                "1\n4\n%d\n%d\n "
                "2\nn\n\n",
                a, b, d, c, a, b, std::hypot(dx, dy) + 0.01, a, b, std::sqrt(dx * dx + dy * dy + dz * dz) - 0.01, a,
                b);
  return text;
}

ChildRun run_piped(const std::string& binary, const std::string& dir, const std::string& input) {
  const std::string input_file = dir + "/../input";
  std::ofstream(input_file) << input;
  return run_child([&] {
    int in = open(input_file.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) return 126;
    dup2(in, 0);
    dup2(out, 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

struct Passes {
  double observation = 0, elimination = 0, datum = 0, residuals = 0, snooping = 0, accuracy = 0,
         constraints = 0, total = 0;
  long peak_kib = 0;
  double needed_kib = 0;
  long progress_lines = 0;
  double cpu = 0;  // processor time of the child, all threads
};

// The steps of the program in order, timed; run in the current directory.
Passes timed_run(const std::string& input, bool plain, bool progress) {
  Passes t;
  plain_kernels = plain;
  reset_globals();
  con::open_script(input);
  if (progress) con::show_progress_with(count_progress_line);
  auto lap = [clock = Clock::now()](double& into) mutable {
    into = seconds_since(clock);
    clock = Clock::now();
  };
  const auto start = Clock::now();
  projectname = con::read_word();
  open_project_files();
  check_project();
  create_run_files();
  read_project();
  lap(t.total);  // loading, not reported apart
  observation_pass();
  lap(t.observation);
  eliminate_orientations();
  lap(t.elimination);
  constr3();
  complete_solution();
  lap(t.datum);
  first_label();
  wri_cor();
  snoop = 0;
  con::read_word();  // the snooping answer; the rows of snooping are timed apart below
  adjusted_observations();
  lap(t.residuals);
  dasn(static_cast<int16>(l[1] + l[2] + l[3] + l[4] + l[5] + l[6]));
  lap(t.snooping);
  accuracy_section();
  lap(t.accuracy);
  while (next_constraint()) {
    wri_cor();
    adjusted_observations();
    accuracy_section();
    pause_after_cycle();
  }
  lap(t.constraints);
  t.total = seconds_since(start);
  double orientation_bytes = 0;
  for (const auto& set : set_unknowns) orientation_bytes += set.size() * (sizeof(real) + sizeof(int16));
  t.needed_kib = ((n2v + 1.0) * sizeof(Real10) + orientation_bytes) / 1024;
  t.progress_lines = progress_lines;
  clean_up(true);
  struct rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  t.peak_kib = usage.ru_maxrss;
  return t;
}

// timed_run in a child process, so that its peak memory is its own.
Passes timed_in_child(const std::string& dir, const std::string& input, bool plain, bool progress = false) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  // Passes is far smaller than a pipe's buffer: the child's write does not wait for the read.
  const ChildRun child = run_child([&] {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0) return 126;
    Passes t;
    try {
      t = timed_run(input, plain, progress);
    } catch (const Failure& failure) {
      std::fprintf(stderr, "bench_e2e: the run stopped: %s\n", failure.message.c_str());
      return 1;
    }
    return write(fds[1], &t, sizeof t) == sizeof t ? 0 : 1;
  });
  close(fds[1]);
  Passes t;
  if (read(fds[0], &t, sizeof t) != sizeof t) t = Passes{};
  close(fds[0]);
  t.cpu = child.cpu;
  return t;
}

// The run of progress_n stations with and without progress, in turn; 0, or 1 when a run fails.
int compare_progress(const std::string& gen_net) {
  char dir_template[] = "/tmp/geofit3-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string base = dir_template, dir = base + "/run";
  std::filesystem::create_directory(dir);
  if (std::system(("cd " + dir + " && " + gen_net + " " + std::to_string(progress_n) + " 1 NET").c_str()) != 0)
    return 1;
  const std::string input = answers(dir + "/NET.cor", progress_n);
  double off = 1e30, on = 1e30, off_cpu = 1e30, on_cpu = 1e30;
  long lines = 0;
  for (int round = 0; round < progress_rounds; ++round) {
    const Passes without = timed_in_child(dir, input, false, false);
    const Passes with = timed_in_child(dir, input, false, true);
    if (without.total <= 0 || with.total <= 0) return 1;
    off = std::min(off, without.total);
    on = std::min(on, with.total);
    off_cpu = std::min(off_cpu, without.cpu);
    on_cpu = std::min(on_cpu, with.cpu);
    lines = with.progress_lines;
  }
  std::filesystem::remove_all(base);
  std::printf("\nProgress of the long steps, N = %d, least of %d runs each: without %.3f s (processor %.2f s), "
              "with %.3f s (processor %.2f s, %ld lines shown); with / without %.4f (processor %.4f)\n",
              progress_n, progress_rounds, off, off_cpu, on, on_cpu, lines, on / off, on_cpu / off_cpu);
  return 0;
}

// The least piped wall time of this program and of another build on the same network, their
// runs taken in turn so that both meet the same load.
struct Against {
  int count;
  double ours = 1e30, theirs = 1e30;
  bool failed = false;
};

Against run_against(const std::string& ours, const std::string& theirs, const std::string& dir,
                    const std::string& input, int count) {
  Against a{count};
  for (int round = 0; round < against_rounds; ++round) {
    const ChildRun p = run_piped(ours, dir, input), q = run_piped(theirs, dir, input);
    a.ours = std::min(a.ours, p.wall);
    a.theirs = std::min(a.theirs, q.wall);
    a.failed = a.failed || p.status != 0 || q.status != 0;
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::string against;
  while (argc >= 3 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "--plain-up-to") == 0)
      plain_up_to = std::atoi(argv[2]);
    else if (std::strcmp(argv[1], "--against") == 0)
      against = argv[2];
    else
      break;
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_e2e [--plain-up-to K] [--against OTHER_GEOFIT3] GEOFIT3 GEN_NET [N ...]\n");
    return 2;
  }
  std::vector<Against> compared;
  std::vector<int> sizes;
  for (int a = 3; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {100, 300, 1000, 2000};
  std::printf("End-to-end: free network, data snooping, one constraint of each type; %u hardware threads, "
              "%d used by the kernels.\n\n",
              std::thread::hardware_concurrency(), kernel_threads());
  std::printf("%6s %6s | %8s %9s | %8s %8s %8s %8s %8s %8s %8s | %8s %6s | %8s %7s\n", "N", "unkn", "piped s",
              "peak MiB", "obs s", "elim s", "datum s", "resid s", "snoop s", "accur s", "constr s", "total s",
              "mem x", "plain s", "speedup");
  for (int count : sizes) {
    char dir_template[] = "/tmp/geofit3-bench-XXXXXX";
    if (!mkdtemp(dir_template)) return 1;
    const std::string base = dir_template;
    const std::string dir = base + "/run";
    std::filesystem::create_directory(dir);
    const std::string generate = "cd " + dir + " && " + argv[2] + " " + std::to_string(count) + " 1 NET";
    if (std::system(generate.c_str()) != 0) return 1;
    const std::string input = answers(dir + "/NET.cor", count);
    const ChildRun piped = run_piped(argv[1], dir, input);
    const Passes fast = timed_in_child(dir, input, false);
    const Passes plain = count <= plain_up_to ? timed_in_child(dir, input, true) : Passes{};
    const double share = 100 * (fast.elimination + fast.snooping) / fast.total;
    std::printf("%6d %6d | %8.2f %9.1f | %8.2f %8.3f %8.2f %8.2f %8.3f %8.3f %8.2f | %8.2f %6.2f |", count,
                3 * count + count, piped.wall, piped.peak_kib / 1024.0, fast.observation, fast.elimination, fast.datum,
                fast.residuals, fast.snooping, fast.accuracy, fast.constraints, fast.total,
                fast.peak_kib / fast.needed_kib);
    if (count <= plain_up_to)
      std::printf(" %8.2f %7.2f", plain.total, plain.total / fast.total);
    else
      std::printf(" %8s %7s", "-", "-");
    std::printf("   (elimination + snooping %.2f %% of the run%s)\n", share, piped.status == 0 ? "" : "; PIPED RUN FAILED");
    std::fflush(stdout);
    if (!against.empty()) compared.push_back(run_against(argv[1], against, dir, input, count));
    std::filesystem::remove_all(base);
  }
  if (!compared.empty()) {
    std::printf("\nPiped against %s, least of %d runs each, taken in turn:\n", against.c_str(), against_rounds);
    for (const Against& a : compared)
      std::printf("%6d: %8.2f s against %8.2f s, %.2f times the time%s\n", a.count, a.ours, a.theirs,
                  a.ours / a.theirs, a.failed ? " (A RUN FAILED)" : "");
  }
  return compare_progress(argv[2]);
}
