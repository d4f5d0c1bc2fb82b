// SIMULATION_BENCH: the simulation of geofit3-design (--simulate K) on a generated network,
// against the limit of 10 s for 100 sets of 100 stations on two cores.
//
// Usage
//   bench_simulation GEN_NET [N [K]]   (N stations, default 100; K sets, default 100)
//   Run it under `taskset -c 0,1` for the figure the limit is for (`make bench` does); the
//   simulation uses as many worker processes as the benchmark may use processors.
// Purpose
//   The network gen_net N 1 NET is made in a temporary directory; its values are replaced by the
//   planned ones (engine::planned_project) and it is pre-analysed as a free network; then the K
//   sets are simulated, each adjusted clean and again with an error of one MDB and data snooping.
//   Printed: the time of the pre-analysis, of one adjustment of the plan, and of the simulation
//   with one worker and with every processor's, and the four shares with their intervals.
// Output
//   One table on standard output; exit status 1 when a step fails.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "design/design.h"

using namespace geofit;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr double limit_seconds = 10;

void print_share(const char* what, const design::Share& s) {
  std::printf("  %-24s %6ld / %-6ld = %.4f   [%.4f, %.4f] (%.0f effective trials)   expected %.4f\n", what, s.hits,
              s.trials, s.share, s.lower, s.upper, s.effective_trials, s.expected);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_simulation GEN_NET [N [K]]\n");
    return 2;
  }
  const std::string gen_net = argv[1];
  const int count = argc >= 3 ? std::atoi(argv[2]) : 100;
  const int sets = argc >= 4 ? std::atoi(argv[3]) : 100;
  std::string dir = "/tmp/bench-simulation-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  if (std::system(("cd " + dir + " && " + gen_net + " " + std::to_string(count) + " 1 NET").c_str()) != 0) return 1;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  try {
    const std::string cor = results::file_text(dir + "/NET.cor", "NET.cor");
    const std::string obn = results::file_text(dir + "/NET.obn", "NET.obn");
    std::filesystem::remove_all(dir);
    auto t0 = Clock::now();
    const engine::PlannedProject plan = engine::planned_project("NET", cor, obn);
    const engine::PreAnalysis pre = engine::pre_analysis("NET", cor, plan.observation_text, "2\nn\n2\n", {});
    const double pre_seconds = since(t0);
    t0 = Clock::now();
    engine::adjust_project("NET", cor, plan.observation_text, "2\nn\n2\n", {}, false);
    const double one_seconds = since(t0);

    design::SimulationRequest request;
    request.name = "NET", request.cor = cor, request.planned_obn = plan.observation_text;
    request.datum_answers = "2\n";
    request.sets = sets, request.seed = 1;
    const engine::SolutionFigures& planned = pre.adjustment.figures.at(0);
    t0 = Clock::now();
    const std::vector<design::SimulatedSet> alone = design::simulated_sets(request, planned, 1);
    const double alone_seconds = since(t0);
    t0 = Clock::now();
    const design::Simulation simulation = design::simulate(request, planned);
    const double all_seconds = since(t0);

    std::printf("geofit3-design --simulate %d on %d stations, %zu observations, free network (f = %d); %d processors\n\n",
                sets, count, plan.rows.size(), alone.empty() ? 0 : alone[0].dof, processors);
    std::printf("  pre-analysis %.3f s, one adjustment %.3f s\n", pre_seconds, one_seconds);
    std::printf("  simulation: 1 worker %.2f s, %d workers %.2f s (limit %.0f s at 100 stations on 2 cores: %s)\n",
                alone_seconds, processors, all_seconds, limit_seconds, all_seconds <= limit_seconds ? "ok" : "OVER");
    const design::Simulation one = design::shares(request, alone);
    const bool same = one.ellipse_coverage.hits == simulation.ellipse_coverage.hits &&
                      one.ellipsoid_coverage.hits == simulation.ellipsoid_coverage.hits &&
                      one.variance_test_accepted.hits == simulation.variance_test_accepted.hits &&
                      one.detected.hits == simulation.detected.hits;
    std::printf("  the same shares with 1 and %d workers: %s\n\n", processors, same ? "yes" : "NO");
    print_share("ellipse coverage", simulation.ellipse_coverage);
    print_share("ellipsoid coverage", simulation.ellipsoid_coverage);
    print_share("variance test accepted", simulation.variance_test_accepted);
    print_share("planted error detected", simulation.detected);
  } catch (const results::Refused& refused) {
    std::fprintf(stderr, "bench_simulation: %s\n", refused.what());
    return 1;
  }
  return 0;
}
