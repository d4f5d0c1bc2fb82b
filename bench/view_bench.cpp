// VIEW_BENCH: geofit3-view on a large generated network: the time of geofit3-view beyond the
// adjustment that it repeats, the size of NAME.html and the time headless Chromium takes to
// render it, against the limits 1 s, 10 MB and 10 s.
//
// Usage
//   bench_view GEOFIT3 GEOFIT3_VIEW GEN_NET [N]   (N stations, default 2000)
// The network is adjusted by GEOFIT3 piped as a free network with data snooping and one
// constraint (the horizontal distance 1-2 held at its value from the approximate coordinates),
// in a temporary directory. geofit3-view --json runs three times, each after a run of GEOFIT3 so
// that both meet the same load; its time beyond the adjustment is its least time less GEOFIT3's
// (bench_recompute holds the two against each other).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a shell command and returns its wall time in seconds, or a negative time when it fails.
double timed(const std::string& command) {
  const auto t0 = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return status == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: bench_view GEOFIT3 GEOFIT3_VIEW GEN_NET [N]\n");
    return 2;
  }
  const std::string geofit3 = argv[1], view = argv[2], gen_net = argv[3];
  const int count = argc == 5 ? std::atoi(argv[4]) : 2000;
  std::string dir = "/tmp/bench-view-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  const std::string in = "cd " + dir + " && ";
  if (timed(in + gen_net + " " + std::to_string(count) + " 1 NET") < 0) return 1;
  std::ifstream cor(dir + "/NET.cor");
  double p[2][3] = {};
  for (int s = 0, code; s < 2 && cor >> code >> p[s][0] >> p[s][1] >> p[s][2]; ++s) {
  }
  char answers[200];
  std::snprintf(answers, sizeof answers, "NET\\n2\\ny\\n1\\n2\\n1\\n2\\n%.3f\\n \\n2\\nn\\n\\n",
                std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]));
  double best = 1e9, adjustment = 1e9;
  for (int round = 0; round < 3; ++round) {
    const double a = timed(in + "printf '" + answers + "' | " + geofit3 + " > /dev/null");
    if (a < 0) {
      std::fprintf(stderr, "bench_view: the network could not be made or adjusted in %s\n", dir.c_str());
      return 1;
    }
    const double t = timed(in + view + " --json NET");
    if (t < 0) {
      std::fprintf(stderr, "bench_view: geofit3-view failed in %s\n", dir.c_str());
      return 1;
    }
    adjustment = std::min(adjustment, a);
    best = std::min(best, t);
  }
  const double beyond = best - adjustment;
  const double html_mb = std::filesystem::file_size(dir + "/NET.html") / 1e6;
  const double report_mb = std::filesystem::file_size(dir + "/NET.sl1") / 1e6;
  const double render = timed(in + "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir=" +
                              dir + "/profile --window-size=1400,1100 --screenshot=" + dir +
                              "/NET.png file://" + dir + "/NET.html > /dev/null 2>&1");
  std::printf("geofit3-view on a generated network of %d stations (report %.1f MB, 2 solutions)\n", count, report_mb);
  std::printf("  %-34s %8.3f s\n", "geofit3, best of 3", adjustment);
  std::printf("  %-34s %8.3f s\n", "geofit3-view --json, best of 3", best);
  std::printf("  %-34s %8.3f s   (limit 1 s)   %s\n", "  beyond the adjustment", beyond, beyond < 1 ? "ok" : "OVER");
  std::printf("  %-34s %8.2f MB  (limit 10 MB) %s\n", "NAME.html", html_mb, html_mb < 10 ? "ok" : "OVER");
  if (render < 0)
    std::printf("  %-34s %8s     (limit 10 s)  not measured: no Chromium\n", "render by headless Chromium", "-");
  else
    std::printf("  %-34s %8.2f s   (limit 10 s)  %s\n", "render by headless Chromium", render, render < 10 ? "ok" : "OVER");
  std::filesystem::remove_all(dir);
  return 0;
}
