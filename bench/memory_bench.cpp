// MEMORY_BENCH: the peak memory of geofit3 on a network of 3000 stations against its limit.
//
// Usage
//   bench_memory [--against OTHER] GEOFIT3 GEN_NET [N]                 (default N: 3000)
// Purpose
//   A network of N stations is generated (gen_net N 1 NET) in a temporary directory and adjusted
//   by the built program with its input piped in: free network, data snooping, no constraint, no
//   final file. Its peak resident memory (ru_maxrss) is given next to the packed coordinate block
//   n that the run cannot do without (10 bytes a number) and held against the limit: 0.7 times
//   the peak of OTHER when it is given (another build, the one before a change, run on the same
//   project after this one), else 0.7 times the 644 MiB measured at 3000 stations while n held
//   each number in 16 bytes (commit 1920a7d).
// Output
//   A few lines on standard output; exit status 1 when a run fails.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "state/real.h"
#include "bench.h"

namespace {

constexpr double limit_share = 0.7;
constexpr double padded_peak_mib = 644;  // 3000 stations, 16 bytes a number

ChildRun run_piped(const std::string& binary, const std::string& dir, const std::string& input_file) {
  return run_child([&] {
    const int in = open(input_file.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) return 126;
    dup2(in, 0);
    dup2(out, 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

double mib(long kib) { return kib / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  std::string against;
  if (argc >= 3 && std::strcmp(argv[1], "--against") == 0) {
    against = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argc > 4 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_memory [--against OTHER_GEOFIT3] GEOFIT3 GEN_NET [N]\n");
    return 2;
  }
  const int count = argc == 4 ? std::atoi(argv[3]) : 3000;
  char dir_template[] = "/tmp/geofit3-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string base = dir_template, dir = base + "/run", input_file = base + "/input";
  std::filesystem::create_directory(dir);
  if (std::system(("cd " + dir + " && " + argv[2] + " " + std::to_string(count) + " 1 NET").c_str()) != 0) return 1;
  std::ofstream(input_file) << "NET\n2\ny\n2\nn\n\n";
  const ChildRun ours = run_piped(argv[1], dir, input_file);
  const ChildRun theirs = against.empty() ? ChildRun{} : run_piped(against, dir, input_file);
  std::filesystem::remove_all(base);
  const long unknowns = 3L * count;
  const double block_mib = (geofit::packed_size(unknowns) + 1.0) * sizeof(geofit::Real10) / (1024.0 * 1024.0);
  const double limit = limit_share * (against.empty() ? padded_peak_mib : mib(theirs.peak_kib));
  std::printf("Peak memory, %d stations (%ld coordinate unknowns), free network with data snooping:\n", count,
              unknowns);
  std::printf("  geofit3 %.1f MiB in %.1f s; the packed block n %.1f MiB, %.2f of the peak\n", mib(ours.peak_kib),
              ours.wall, block_mib, block_mib / mib(ours.peak_kib));
  if (!against.empty())
    std::printf("  %s %.1f MiB in %.1f s; %.3f times its peak\n", against.c_str(), mib(theirs.peak_kib), theirs.wall,
                double(ours.peak_kib) / theirs.peak_kib);
  std::printf("  limit %.1f MiB (%.1f times %s): %s\n", limit, limit_share,
              against.empty() ? "644 MiB, the peak with 16 bytes a number" : "the other build's peak",
              mib(ours.peak_kib) <= limit ? "within" : "OVER THE LIMIT");
  const bool failed = ours.status != 0 || (!against.empty() && theirs.status != 0);
  if (failed) std::printf("  A RUN FAILED\n");
  return failed ? 1 : 0;
}
