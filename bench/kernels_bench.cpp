// Benchmarks of the numerical kernels: the plain loops against the fast kernels on the same
// input, the fast kernels also on one thread, and tables of the speed-ups at the end; and the
// cost of one call of the progress of a long step.
//
// chol: dense random positive-definite matrices (off-diagonal in [-1, 1], diagonal order + 1),
// the worst case for the fast kernel, which then has no zero terms to skip. The plain loops need
// a minute or more at order 3000, so the large orders run one iteration each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "solution/kernels.h"
#include "solution/parallel.h"

namespace {

using geofit::real;

std::vector<real> dominant(long order) {
  std::mt19937_64 gen(20240601 + order);
  std::uniform_real_distribution<double> uni(-1, 1);
  std::vector<real> a(geofit::packed_size(order) + 1);
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q) a[geofit::idx(p, q)] = p == q ? order + 1 + uni(gen) : uni(gen);
  return a;
}

// kernel: 0 the plain loops, otherwise the fast kernel on `kernel` threads (-1: its own choice).
void chol_bench(benchmark::State& state, int kernel) {
  const long order = state.range(0);
  const std::vector<real> a = dominant(order);
  std::vector<real> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = a;
    state.ResumeTiming();
    const bool ok = kernel == 0 ? geofit::chol_plain(work.data(), order)
                                : geofit::chol_fast(work.data(), order, std::max(kernel, 0));
    if (!ok) state.SkipWithError("matrix refused");
  }
}

void register_chol(const char* name, int kernel) {
  for (long order : {600L, 1500L, 3000L}) {
    auto* b = benchmark::RegisterBenchmark(name, chol_bench, kernel)->Arg(order)->UseRealTime();
    b->Unit(benchmark::kMillisecond);
    if (order > 600) b->Iterations(1);
  }
}

// One call of the progress in a step that is shown (to a counter, at the terminal's rate): what
// a long step pays for each call from its outer loops.
long progress_lines = 0;
void count_progress_line(const std::string&) { ++progress_lines; }

void progress_call_bench(benchmark::State& state) {
  con::show_progress_with(count_progress_line);
  {
    con::ProgressStep step("a step");
    long done = 0;
    for (auto _ : state) con::progress(++done, static_cast<long>(state.max_iterations));
  }
  con::show_progress_with(nullptr);
  state.counters["lines"] = static_cast<double>(progress_lines);
}

// The console report, and the real time of every run kept by kernel and order.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && !run.run_name.args.empty())  // the chol runs, by order
        seconds_[{run.run_name.function_name, std::stol(run.run_name.args)}] =
            run.GetAdjustedRealTime() / 1e3;
  }

  void print_ratios(const std::string& slow, const std::string& fast) const {
    std::printf("\n%s against %s:\n", fast.c_str(), slow.c_str());
    for (const auto& [key, t_fast] : seconds_) {
      if (key.first != fast) continue;
      const auto s = seconds_.find({slow, key.second});
      if (s == seconds_.end()) continue;
      std::printf("  order %5ld: %9.3f s against %8.3f s, speed-up %6.2f\n", key.second, s->second,
                  t_fast, s->second / t_fast);
    }
  }

 private:
  std::map<std::pair<std::string, long>, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string all = "chol_fast_" + std::to_string(geofit::kernel_threads()) + "_threads";
  register_chol("chol_plain", 0);
  register_chol("chol_fast_1_thread", 1);
  register_chol(all.c_str(), -1);
  // Enough calls for more than a second in one step, so that the line is shown and redrawn.
  benchmark::RegisterBenchmark("progress_call", progress_call_bench)->Iterations(4000000000L);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("chol_plain", all);
  reporter.print_ratios("chol_fast_1_thread", all);
  benchmark::Shutdown();
  return 0;
}
