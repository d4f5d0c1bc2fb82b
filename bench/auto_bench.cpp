// AUTO_BENCH: geofit3-next --auto on a large field data set against one adjustment of geofit3.
//
// Usage
//   bench_auto GEOFIT3 GEOFIT3_NEXT GEN_NET [N]   (default N: 1000)
// Purpose
//   A network of N stations is generated (gen_net N 1 NET) in a temporary directory; every
//   station but 1 and 2 (the datum: 1 fixed in X, Y, Z, 2 in Y) is moved by up to 3 m in each
//   axis, and errors of 30 sigma are planted in three horizontal distances far apart. geofit3 runs
//   once, piped (its time is one adjustment), then geofit3-next --auto NET NEW, whose adjustments
//   are its gate (the repetition of NET's run), its rounds and nothing else: the target is at most
//   (rounds + removals + 1) adjustments, the rounds counted from NEW.log.
// Output
//   One table on standard output; exit status 1 when a run fails or the target is missed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "moved_stations.h"

namespace {

double seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_auto: failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: bench_auto GEOFIT3 GEOFIT3_NEXT GEN_NET [N]\n");
    return 2;
  }
  const std::string geofit3 = argv[1], next = argv[2], gen_net = argv[3];
  const int stations = argc == 5 ? std::atoi(argv[4]) : 1000;
  std::string dir = (std::filesystem::temp_directory_path() / "geofit3-auto-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string cd = "cd '" + dir + "' && ";
  seconds(cd + "'" + gen_net + "' " + std::to_string(stations) + " 1 NET");
  {
    const std::string moved = moved_stations(text_of(dir + "/NET.cor"), 1);
    std::ofstream(dir + "/NET.cor") << moved;
  }
  {
    // The horizontal distances of the first records of stations N/4, N/2 and 3N/4.
    std::istringstream obn(text_of(dir + "/NET.obn"));
    std::ofstream out(dir + "/NET.obn");
    int planted = 0;
    for (std::string record; std::getline(obn, record);) {
      std::istringstream f(record);
      int from, to, set, code;
      double value, sigma;
      f >> from >> to >> set >> value >> sigma >> code;
      if (code == 3 && planted < 3 && from == (planted + 1) * stations / 4) {
        char line[160];
        std::snprintf(line, sizeof line, "%d %d 0 %.4f %.3f 3 0.000 0.000", from, to, value + 30 * sigma / 100, sigma);
        record = line;
        ++planted;
      }
      out << record << "\n";
    }
  }
  std::ofstream(dir + "/dialogs") << "NET\n1\n1\n7\n2\n2\n0\nn\n2\nn\n\n";
  const double one = seconds(cd + "'" + geofit3 + "' < dialogs > /dev/null");
  const double whole = seconds(cd + "'" + next + "' --auto NET NEW > auto.out");
  // The rounds of NEW.log: its lines that begin with a round number after round 0, the report's.
  std::istringstream log(text_of(dir + "/NEW.log"));
  int rounds = 0, removals = 0;
  for (std::string line; std::getline(log, line);) {
    int number = -1;
    char kind[16];
    if (std::sscanf(line.c_str(), "%d %15s", &number, kind) == 2 && number > 0) ++rounds;
    if (line.find(" removed") != std::string::npos && line.rfind("    ", 0) == 0 && number > 0) ++removals;
  }
  const double bound = (rounds + removals + 1) * one;
  std::printf("geofit3-next --auto, %d stations, 3 blunders, approximations off by up to 3 m\n", stations);
  std::printf("%-28s %10s\n", "one adjustment (geofit3)", (std::to_string(one).substr(0, 6) + " s").c_str());
  std::printf("%-28s %10d\n", "rounds", rounds);
  std::printf("%-28s %10d\n", "removals", removals);
  std::printf("%-28s %10s\n", "--auto", (std::to_string(whole).substr(0, 6) + " s").c_str());
  std::printf("%-28s %10s\n", "(rounds + removals + 1) x", (std::to_string(bound).substr(0, 6) + " s").c_str());
  std::printf("%-28s %10.2f\n", "--auto / one adjustment", whole / one);
  std::filesystem::remove_all(dir);
  if (removals != 3 || whole > bound) {
    std::printf("target missed\n");
    return 1;
  }
  return 0;
}
