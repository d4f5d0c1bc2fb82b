// DESIGN_BENCH: the ranking of candidate observations by geofit3-design against one adjustment
// of the same plan.
//
// Usage
//   bench_design GEN_NET [N [CANDIDATES [DROP_N]]]   (default 1000 2000 100)
//   Run it also under `taskset -c 0,1` for the figures on two cores (`make bench` does).
// Purpose
//   A network is generated (gen_net N 1 NET) in a temporary directory; CANDIDATES of its
//   observations, evenly spread through NET.obn, are moved into the candidates, the rest is the
//   plan (a free network). Timed, wall time: the plan's equations (planned_project), its
//   pre-analysis (one adjustment), the planning's state (planned_network, assess) and the
//   ranking: recommend with an ellipse target 1 % below the weakest station's, every candidate
//   evaluated by its rank-one update, then a few greedy steps. The ranking is held
//   against its target, 3 times the adjustment. Then, on a network of DROP_N stations with a
//   target a quarter looser than its figures, drop_redundant (every planned observation
//   evaluated at every step), for its cost.
// Output
//   One table on standard output; exit status 1 when the ranking misses its target.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/design.h"

using namespace geofit;

namespace {

constexpr double ranking_target = 3;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Plan {
  std::string cor, obn, candidates;
};

// gen_net's network of `stations` in `dir`, `count` of its observations moved into candidates.
Plan generated_plan(const std::string& gen_net, const std::string& dir, int stations, int count) {
  const std::string command = "cd '" + dir + "' && '" + gen_net + "' " + std::to_string(stations) + " 1 NET";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_design: %s failed\n", command.c_str());
    std::exit(1);
  }
  Plan plan;
  plan.cor = read_text(dir + "/NET.cor");
  std::vector<std::string> lines;
  std::istringstream in(read_text(dir + "/NET.obn"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const size_t every = count > 0 ? std::max<size_t>(2, lines.size() / count) : lines.size() + 1;
  int moved = 0;
  for (size_t k = 0; k < lines.size(); ++k)
    if (moved < count && k % every == every / 2)
      plan.candidates += lines[k] + "\n", ++moved;
    else
      plan.obn += lines[k] + "\n";
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: bench_design GEN_NET [N [CANDIDATES [DROP_N]]]\n");
    return 2;
  }
  const std::string gen_net = std::filesystem::absolute(argv[1]).string();
  const int stations = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int count = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int drop_stations = argc > 4 ? std::atoi(argv[4]) : 100;
  const std::string dir = std::filesystem::temp_directory_path() / ("geofit3-bench-design-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string datum = "2\nn\n2\n";
  const double delta0 = view::non_centrality(0.001, 0.80);

  const Plan plan = generated_plan(gen_net, dir, stations, count);
  auto t0 = std::chrono::steady_clock::now();
  const engine::PlannedProject project =
      engine::planned_project("NET", plan.cor, plan.obn, plan.candidates, "NET-candidates.obn");
  const double equations = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  const engine::PreAnalysis pre = engine::pre_analysis("NET", plan.cor, project.observation_text, datum, {});
  const double adjustment = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  const design::Network network = design::planned_network(pre, project, delta0, 0.95);
  design::Targets targets;
  targets.ellipse_mm = 0.99 * design::assess(network, {}).figures.worst_ellipse_mm;
  const design::Assessment before = design::assess(network, targets);
  const double state = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  const design::Recommendation rec = design::recommend(network, project.candidate_rows, targets);
  const double ranking = seconds_since(t0);

  std::printf("geofit3-design planning: %d stations, %zu planned observations, %zu candidates, free network\n",
              stations, project.rows.size(), project.candidate_rows.size());
  std::printf("  %-48s %8.3f s\n", "planned_project (the equations)", equations);
  std::printf("  %-48s %8.3f s\n", "pre_analysis (one adjustment)", adjustment);
  std::printf("  %-48s %8.3f s\n", "planned_network, the weakest found, assess", state);
  std::printf("  %-48s %8.3f s  (%zu failing before, %zu steps, met %s)\n", "recommend (the ranking)", ranking,
              before.failing.size(), rec.steps.size(), rec.met ? "yes" : "no");
  std::printf("  ranking / adjustment %.2f (target below %.0f)\n", ranking / adjustment, ranking_target);

  int status = ranking < ranking_target * adjustment ? 0 : 1;
  if (drop_stations > 0) {
    const std::string drop_dir = dir + "/drop";
    std::filesystem::create_directories(drop_dir);
    const Plan small = generated_plan(gen_net, drop_dir, drop_stations, 0);
    const engine::PlannedProject p = engine::planned_project("NET", small.cor, small.obn);
    t0 = std::chrono::steady_clock::now();
    const engine::PreAnalysis a = engine::pre_analysis("NET", small.cor, p.observation_text, datum, {});
    const double small_adjustment = seconds_since(t0);
    const design::Network n = design::planned_network(a, p, delta0, 0.95);
    const design::Assessment now = design::assess(n, {});
    design::Targets loose;
    loose.ellipse_mm = 1.25 * now.figures.worst_ellipse_mm;
    loose.min_redundancy = 0.8 * now.figures.min_redundancy;
    t0 = std::chrono::steady_clock::now();
    const std::vector<design::Step> drops = design::drop_redundant(n, {}, {}, loose);
    const double dropping = seconds_since(t0);
    std::printf("geofit3-design dropping: %d stations, %zu planned observations\n", drop_stations, p.rows.size());
    std::printf("  %-48s %8.3f s\n", "pre_analysis (one adjustment)", small_adjustment);
    std::printf("  %-48s %8.3f s  (%zu dropped, %.3f s a step)\n", "drop_redundant", dropping, drops.size(),
                drops.empty() ? 0.0 : dropping / static_cast<double>(drops.size() + 1));
  }
  std::filesystem::remove_all(dir);
  return status;
}
