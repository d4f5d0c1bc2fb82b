// Benchmarks of the numerical kernels: the plain loops against the fast kernels on the same
// input, the fast kernels also on one and two threads, and at the end the rate of chol in
// multiply-adds per second per core next to the machine's own rates of the 2 x 2 tile from L1
// (on 80-bit rows, with one pair of rows split into doubles as the inversion copies them, and
// with that split pair against rows of the packed matrix, 10 bytes a number, as the
// factorisation reads them), measured in the same run on one core and with every core busy; the
// inversion of order 3000 quiet and under load (busy loops of another process on the same CPUs),
// on all CPUs and on two, each run beside its own measurement of the tile; and the cost of one
// call of the progress of a long step.
//
// chol: dense random positive-definite matrices (off-diagonal in [-1, 1], diagonal order + 1),
// the worst case for the fast kernel, which then has no zero terms to skip. The plain loops need
// a minute or more at order 3000, so the large orders run one iteration each; the fast kernels
// run three repetitions and the best counts, as the machine's rate is its undisturbed one.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "solution/kernels.h"
#include "solution/parallel.h"
#include "state/globals.h"
#include "dominant_matrix.h"

namespace {

using geofit::real;
using Clock = std::chrono::steady_clock;
// The matrix in the program's own storage (on huge pages where the system has them).
using geofit::PackedMatrix;

// The option with which this program runs as the busy loops of BusyLoops, and their body.
constexpr char spin_option[] = "--spin-threads";
[[noreturn]] void spin() {
  volatile unsigned long turns = 0;
  for (;;) turns = turns + 1;
}
[[noreturn]] void spin_main(int loops) {
  for (int k = 1; k < loops; ++k) std::thread(spin).detach();
  spin();
}

// Multiply-adds of the plain loops at order m: the sums of the factorisation (pivots included),
// of the inversion of the factor and of the product, each term one multiply-add.
double multiply_adds(long m) {
  double count = 0;
  for (long k = 1; k <= m; ++k)
    count += double(k - 1) * (m - k + 1) + double(m - k) * (m - k + 1) / 2 + double(k) * (m - k + 1);
  return count;
}

// kernel: 0 the plain loops, otherwise the fast kernel on `kernel` threads (-1: its own choice).
void chol_bench(benchmark::State& state, int kernel) {
  const long order = state.range(0);
  const std::vector<geofit::Real10> a = dominant_matrix(order, 20240601 + order);
  PackedMatrix work;
  for (auto _ : state) {
    state.PauseTiming();
    work.assign(a.begin(), a.end());
    state.ResumeTiming();
    const bool ok = kernel == 0 ? geofit::chol_plain(work.data(), order)
                                : geofit::chol_fast(work.data(), order, std::max(kernel, 0));
    if (!ok) state.SkipWithError("matrix refused");
  }
}

void register_chol(const std::string& name, int kernel) {
  for (long order : {600L, 1500L, 3000L}) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), chol_bench, kernel)->Arg(order)->UseRealTime();
    b->Unit(benchmark::kMillisecond);
    if (order > 600) b->Iterations(1);
    if (kernel != 0) b->Repetitions(3)->ReportAggregatesOnly(false);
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


// The operands of the tile: two pairs of 80-bit rows, one pair split into doubles, as the
// inversion's copied rows are, or the split pair against packed rows (10 bytes a number).
enum TileKind { whole, split, packed, tile_kinds };

// Multiply-adds per second of the 2 x 2 tile of `dots` on operands in L1 (four rows of 256
// numbers, at most 16 KiB), on each of `threads` threads at once; the mean over the threads.
double tile_rate(int threads, TileKind kind) {
  std::vector<double> rate(threads);
  std::vector<std::thread> team;
  for (int t = 0; t < threads; ++t)
    team.emplace_back([&rate, t, kind] {
      const long len = 256, passes = 200000;
      std::vector<real> v(4 * len, 1.0L + 0x1p-40L);
      std::vector<geofit::Split> w(2 * len);
      for (long j = 0; j < 2 * len; ++j) geofit::split_exactly(v[j], w[j]);
      const std::vector<geofit::Real10> rows(v.begin(), v.end());
      const real* x[2] = {v.data(), v.data() + len};
      const real* y[2] = {v.data() + 2 * len, v.data() + 3 * len};
      const geofit::Split* ys[2] = {w.data(), w.data() + len};
      const geofit::Real10* xp[2] = {rows.data() + 2 * len, rows.data() + 3 * len};
      real s[4] = {};
      const auto t0 = Clock::now();
      for (long k = 0; k < passes; ++k)
        if (kind == split)
          geofit::dots<2, 2>(x, ys, 0, len, s, 2);
        else if (kind == packed)
          geofit::dots<2, 2>(xp, ys, 0, len, s, 2);
        else
          geofit::dots<2, 2>(x, y, 0, len, s, 2);
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      benchmark::DoNotOptimize(s);
      rate[t] = 4.0 * len * passes / seconds;
    });
  for (auto& t : team) t.join();
  double sum = 0;
  for (double r : rate) sum += r;
  return sum / threads;
}

// The best of a few measurements: the machine's rate is its undisturbed one.
double best_tile_rate(int threads, TileKind kind) {
  double best = 0;
  for (int k = 0; k < 3; ++k) best = std::max(best, tile_rate(threads, kind));
  return best;
}

// The tile rates of each kind, r[kind][0] on one core, r[kind][1] with every core busy.
using TileRates = std::array<std::array<double, 2>, tile_kinds>;
TileRates tile_rates(int all) {
  TileRates r;
  for (int kind = 0; kind < tile_kinds; ++kind)
    r[kind] = {best_tile_rate(1, TileKind(kind)), best_tile_rate(all, TileKind(kind))};
  return r;
}

// A process of `loops` threads that spin on the CPUs of the calling thread (it inherits them:
// the same cores as the inversion) until it is ended with the object. The child runs this
// program afresh (spin_main): a child that only forked would share every page of the parent
// copy-on-write, and the inversion's first write to each page of its matrix would then fault and
// copy it, which another process on the machine never causes.
class BusyLoops {
 public:
  explicit BusyLoops(int loops) {
    if (loops <= 0) return;
    const std::string count = std::to_string(loops);
    pid_ = fork();
    if (pid_ == 0) {
      execl("/proc/self/exe", "bench_all", spin_option, count.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) clock_getcpuclockid(pid_, &clock_);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every loop spinning
  }
  ~BusyLoops() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  // Processor time of all the loops so far.
  double cpu_seconds() const {
    timespec t{};
    if (pid_ <= 0 || clock_gettime(clock_, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }

 private:
  pid_t pid_ = -1;
  clockid_t clock_{};
};

// Restricts the calling thread, and the threads and processes it starts, to the first `count`
// CPUs of its mask for the lifetime of the object.
class FirstCpus {
 public:
  explicit FirstCpus(int count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&set) < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  ~FirstCpus() { sched_setaffinity(0, sizeof saved_, &saved_); }
  FirstCpus(const FirstCpus&) = delete;
  FirstCpus& operator=(const FirstCpus&) = delete;

 private:
  cpu_set_t saved_;
};

// Processor time of this process so far, all threads.
double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The inversion of order `order` on `threads` threads and as many CPUs, with `loops` busy loops
// of another process on those CPUs (none: quiet), where the cores left are the CPUs less the
// loops' share of their time (the loops' processor time over the run's wall time).
struct LoadedRun {
  double seconds = 0, loops_share = 0, own_share = 0;  // own: the inversion's processor time over its wall time
  double cores_left(int threads) const { return threads - loops_share; }
};
LoadedRun loaded_run(const std::vector<geofit::Real10>& a, long order, int threads, int loops) {
  FirstCpus cpus(threads);
  PackedMatrix work(a.begin(), a.end());
  BusyLoops busy(loops);
  const double cpu0 = busy.cpu_seconds(), own0 = process_seconds();
  const auto t0 = Clock::now();
  if (!geofit::chol_fast(work.data(), order, threads)) return {};
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  return {t, (busy.cpu_seconds() - cpu0) / t, (process_seconds() - own0) / t};
}

// A run of loaded_run between two measurements of the split tile on its CPUs with all of them
// busy, and the higher of the two: the machine's speed changes by tens of per cent within
// minutes, so a ratio holds only when both its figures are taken together.
struct TurnRun {
  LoadedRun run;
  double tile = 0;
};
TurnRun run_in_turn(const std::vector<geofit::Real10>& a, long order, int threads, int loops) {
  const auto tile = [threads] {
    FirstCpus cpus(threads);
    return best_tile_rate(threads, split);
  };
  TurnRun r;
  const double before = tile();
  r.run = loaded_run(a, order, threads, loops);
  r.tile = std::max(before, tile());
  return r;
}

// The console report, and the best real time of every run kept by kernel and order.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.run_name.args.empty()) continue;
      const std::string args = run.run_name.args;
      const std::pair<std::string, long> key{run.run_name.function_name, std::stol(args)};
      const double t = run.GetAdjustedRealTime() / 1e3;
      const auto at = seconds_.find(key);
      if (at == seconds_.end() || t < at->second) seconds_[key] = t;
    }
  }

  double seconds(const std::string& name, long order) const {
    const auto at = seconds_.find({name, order});
    return at == seconds_.end() ? 0 : at->second;
  }

  void print_ratios(const std::string& slow, const std::string& fast) const {
    std::printf("\n%s against %s:\n", fast.c_str(), slow.c_str());
    for (const auto& [key, t_fast] : seconds_) {
      if (key.first != fast) continue;
      const double t_slow = seconds(slow, key.second);
      if (t_slow == 0) continue;
      std::printf("  order %5ld: %9.3f s against %8.3f s, speed-up %6.2f\n", key.second, t_slow, t_fast,
                  t_slow / t_fast);
    }
  }

 private:
  std::map<std::pair<std::string, long>, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == spin_option) spin_main(std::max(1, std::atoi(argv[2])));
  const int all = geofit::kernel_threads();
  const std::string one = "chol_fast_1_thread", two = "chol_fast_2_threads",
                    every = "chol_fast_" + std::to_string(all) + "_threads";
  register_chol("chol_plain", 0);
  register_chol(one, 1);
  if (all > 2) register_chol(two, 2);
  if (all > 1) register_chol(every, -1);
  // Enough calls for more than a second in one step, so that the line is shown and redrawn.
  benchmark::RegisterBenchmark("progress_call", progress_call_bench)->Iterations(4000000000L);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const TileRates before = tile_rates(all);
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  TileRates tile = tile_rates(all);
  for (int kind = 0; kind < tile_kinds; ++kind)
    for (int busy = 0; busy < 2; ++busy) tile[kind][busy] = std::max(tile[kind][busy], before[kind][busy]);
  reporter.print_ratios("chol_plain", every);
  reporter.print_ratios(one, every);
  std::printf("\n2 x 2 tile from L1, G multiply-adds/s: 80-bit rows %.3f on one core, %.3f per core with all %d busy;\n"
              "one pair of rows split %.3f on one core, %.3f per core with all busy;\n"
              "split against packed rows (10 bytes a number) %.3f on one core, %.3f per core with all busy\n",
              tile[whole][0] / 1e9, tile[whole][1] / 1e9, all, tile[split][0] / 1e9, tile[split][1] / 1e9,
              tile[packed][0] / 1e9, tile[packed][1] / 1e9);
  std::printf("chol (fast), multiply-adds per second per core against the tile rates (80-bit, split):\n");
  std::printf("  %5s %8s %10s %12s %10s %8s %10s %8s\n", "order", "threads", "seconds", "G/s a core", "tile G/s",
              "ratio", "split G/s", "ratio");
  for (long order : {600L, 1500L, 3000L}) {
    const double work = multiply_adds(order);
    // chol_fast on its own choice of threads takes fewer for small orders.
    const int chosen = static_cast<int>(std::min<long>(all, 1 + order / 50));
    for (const auto& [name, threads] : {std::pair{one, 1}, std::pair{two, 2}, std::pair{every, chosen}}) {
      const double t = reporter.seconds(name, order);
      if (t == 0 || (name == two && all <= 2)) continue;
      const int busy = threads == 1 ? 0 : 1;
      const double rate = work / t / threads, of_whole = tile[whole][busy], of_split = tile[split][busy];
      std::printf("  %5ld %8d %10.3f %12.3f %10.3f %8.2f %10.3f %8.2f\n", order, threads, t, rate / 1e9,
                  of_whole / 1e9, rate / of_whole, of_split / 1e9, rate / of_split);
    }
    const double t1 = reporter.seconds(one, order), t2 = reporter.seconds(all > 2 ? two : every, order);
    if (t1 > 0 && t2 > 0) std::printf("  %5ld: two threads %.2f times as fast as one\n", order, t1 / t2);
  }
  // Quiet and under load (half as many busy loops as threads, on the same CPUs), on all CPUs and
  // on two, three rounds each, every run beside its own measurement of the tile; two threads
  // under load against one quiet thread taken in turn with them.
  const long order = 3000;
  const double work = multiply_adds(order);
  const std::vector<geofit::Real10> a = dominant_matrix(order, 20240601 + order);
  std::printf("\nchol (fast) of order %ld, quiet and under load (busy loops of another process on the same CPUs,\n"
              "their share of the CPUs' time measured), each run between two measurements of the split tile\n"
              "on its CPUs with all of them busy; the rate per core left against the higher one:\n",
              order);
  std::printf("  %7s %10s %12s %10s %10s %9s %16s %10s %8s\n", "threads", "busy loops", "their share", "cores left",
              "own share", "seconds", "G/s a core left", "tile G/s", "ratio");
  // The rate per core left of a run, after its line.
  const auto report = [&](int threads, int loops, const TurnRun& r) {
    const double left = r.run.cores_left(threads), rate = r.run.seconds > 0 ? work / r.run.seconds / left : 0;
    std::printf("  %7d %10d %12.2f %10.2f %10.2f %9.3f %16.3f %10.3f %8.2f\n", threads, loops, r.run.loops_share, left,
                r.run.own_share, r.run.seconds, rate / 1e9, r.tile / 1e9, rate / r.tile);
    return rate;
  };
  std::vector<int> teams;
  if (all >= 2) teams.push_back(all);
  if (all > 2) teams.push_back(2);
  for (const int threads : teams)
    for (int round = 0; round < 3; ++round) {
      const int quiet_threads = threads == 2 ? 1 : threads, loops = threads / 2;
      const double quiet = report(quiet_threads, 0, run_in_turn(a, order, quiet_threads, 0));
      const double busy = report(threads, loops, run_in_turn(a, order, threads, loops));
      if (threads == 2 && quiet > 0)
        std::printf("  two threads under load %.2f times as fast as the one quiet thread before them, per core left (x 2)\n",
                    2 * busy / quiet);
    }
  benchmark::Shutdown();
  return 0;
}
