// RECOMPUTE_BENCH: geofit3-view's repetition of the adjustment against geofit3's own run of the
// same project: time and peak memory.
//
// Usage
//   bench_recompute [--rounds R] GEOFIT3 GEOFIT3_VIEW GEN_NET [N ...]   (default N: 500 1000 2000)
//   Run it also under `taskset -c 0,1` for the figures on two cores (`make bench` does both);
//   every run inherits the cores of the benchmark.
// Purpose
//   For every N a network is generated (gen_net N 1 NET) in a temporary directory, and R times
//   (default 3), in turn so that all meet the same load:
//   - geofit3 with its input piped in: a free network, data snooping and two constraints (the
//     horizontal and the spatial distance of stations 1 and 2, each at its value from the
//     approximate coordinates in the millimetres that the report prints);
//   - geofit3-view NET on the report of that run (the page; bench_view times --json);
//   - the recomputation alone, in-process: the run read and engine::full_solution with every
//     pair of stations joined by an observation, the part of geofit3-view that the target is
//     for (the rest is the analysis and the page).
//   Each in a child process of its own: least wall time, and peak resident memory (ru_maxrss)
//   of the run of least time. The ratios to geofit3 are held against the targets, 1.2 times its
//   time and 1.3 times its peak memory, at 2000 stations.
// Output
//   One table on standard output; exit status 1 when a run fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "solution/parallel.h"
#include "bench.h"

using namespace geofit;

namespace {

constexpr double time_target = 1.2, memory_target = 1.3;
constexpr int target_stations = 2000;

// Free network, data snooping, the horizontal and the spatial distance of stations 1 and 2
// fixed at their values from the approximate coordinates, no final file.
std::string answers(const std::string& cor) {
  std::ifstream in(cor);
  int code;
  double p[2][3] = {};
  for (int s = 0; s < 2 && in >> code >> p[s][0] >> p[s][1] >> p[s][2]; ++s) {
  }
  const double dx = p[1][0] - p[0][0], dy = p[1][1] - p[0][1], dz = p[1][2] - p[0][2];
  char text[200];
  std::snprintf(text, sizeof text, "NET\n2\ny\n1\n2\n1\n2\n%.3f\n 1\n3\n1\n2\n%.3f\n 2\nn\n\n", std::hypot(dx, dy),
                std::sqrt(dx * dx + dy * dy + dz * dz));
  return text;
}

// A program in `dir` with standard input from `input_file` (none: /dev/null) and its output
// dropped.
ChildRun run_program(const std::string& dir, const std::vector<std::string>& argv, const std::string& input_file) {
  return run_child([&] {
    const int in = open(input_file.empty() ? "/dev/null" : input_file.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) return 126;
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    return 127;
  });
}

// engine::full_solution on the finished run in `dir`, with the pairs of stations that an
// observation joins, as geofit3-view asks for them.
ChildRun recompute(const std::string& dir) {
  return run_child([&] {
    if (chdir(dir.c_str()) != 0) return 126;
    try {
      results::Run run = results::read_run("", "NET");
      std::set<std::array<int, 2>> joined;
      for (const ObservationRecord& o : run.observations)
        if (o.from != o.to) joined.insert({std::min(o.from, o.to), std::max(o.from, o.to)});
      engine::full_solution(run, engine::Pairs(joined.begin(), joined.end()));
    } catch (const results::Refused& refused) {
      std::fprintf(stderr, "bench_recompute: %s\n", refused.what());
      return 1;
    }
    return 0;
  });
}

// The finished run of least wall time of one kind.
struct Least {
  ChildRun run{1e30, 0, 0, 0};
  bool failed = false;
  void take(const ChildRun& r) {
    if (r.status != 0)
      failed = true;
    else if (r.wall < run.wall)
      run = r;
  }
};

const char* verdict(double ratio, double target) { return ratio <= target ? "ok" : "OVER"; }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  if (argc >= 3 && std::strcmp(argv[1], "--rounds") == 0) {
    rounds = std::max(1, std::atoi(argv[2]));
    argc -= 2;
    argv += 2;
  }
  if (argc < 4 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_recompute [--rounds R] GEOFIT3 GEOFIT3_VIEW GEN_NET [N ...]\n");
    return 2;
  }
  const std::string geofit3 = argv[1], view = argv[2], gen_net = argv[3];
  std::vector<int> sizes;
  for (int a = 4; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {500, 1000, target_stations};
  std::printf("geofit3-view against geofit3 on the same project: free network, data snooping, two constraints;\n"
              "%u hardware threads, %d used by the kernels; least wall time of %d runs each, taken in turn;\n"
              "the view writing its page, the recomputation with every pair of stations an observation joins.\n\n",
              std::thread::hardware_concurrency(), kernel_threads(), rounds);
  std::printf("%6s %6s | %9s %9s %9s | %7s %7s | %9s %9s %9s | %7s %7s\n", "N", "obs", "geofit3 s", "view s",
              "recomp s", "view x", "recomp x", "geofit3 M", "view MiB", "recomp M", "view x", "recomp x");
  bool failed = false;
  for (int count : sizes) {
    char dir_template[] = "/tmp/geofit3-bench-XXXXXX";
    if (!mkdtemp(dir_template)) return 1;
    const std::string base = dir_template, dir = base + "/run", input_file = base + "/input";
    std::filesystem::create_directory(dir);
    if (std::system(("cd " + dir + " && " + gen_net + " " + std::to_string(count) + " 1 NET").c_str()) != 0) return 1;
    std::ofstream(input_file) << answers(dir + "/NET.cor");
    Least program, companion, alone;
    for (int round = 0; round < rounds; ++round) {
      program.take(run_program(dir, {geofit3}, input_file));
      companion.take(run_program(dir, {view, "NET"}, ""));
      alone.take(recompute(dir));
    }
    long observations = 0;
    std::ifstream obn(dir + "/NET.obn");
    for (std::string line; std::getline(obn, line);) ++observations;
    const ChildRun &p = program.run, &v = companion.run, &r = alone.run;
    std::printf("%6d %6ld | %9.2f %9.2f %9.2f | %7.3f %7.3f | %9.1f %9.1f %9.1f | %7.3f %7.3f", count, observations,
                p.wall, v.wall, r.wall, v.wall / p.wall, r.wall / p.wall, p.peak_kib / 1024.0, v.peak_kib / 1024.0,
                r.peak_kib / 1024.0, double(v.peak_kib) / p.peak_kib, double(r.peak_kib) / p.peak_kib);
    if (count == target_stations)
      std::printf("   targets %.1f x time: view %s, recomputation %s; %.1f x memory: view %s, recomputation %s",
                  time_target, verdict(v.wall / p.wall, time_target), verdict(r.wall / p.wall, time_target),
                  memory_target, verdict(double(v.peak_kib) / p.peak_kib, memory_target),
                  verdict(double(r.peak_kib) / p.peak_kib, memory_target));
    if (program.failed || companion.failed || alone.failed) std::printf("   A RUN FAILED (in %s)", dir.c_str());
    std::printf("\n");
    std::fflush(stdout);
    failed = failed || program.failed || companion.failed || alone.failed;
    if (!failed) std::filesystem::remove_all(base);
  }
  return failed ? 1 : 0;
}
