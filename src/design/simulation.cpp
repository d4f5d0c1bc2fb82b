// simulate: the check of the statistics themselves. Sets of observations are drawn from the
// planned geometry (the true positions are the planned coordinates, the true values the computed
// ones) with normal errors of their m.s.e., and each set is adjusted by the program's own engine:
// how often the true positions lie inside their confidence ellipses and ellipsoids, how often the
// variance test accepts, and how often data snooping finds an error of one MDB planted in it.
//
// The draws: one std::mt19937_64 seeded with the seed, 2 n + 2 numbers a set (n observations):
// the normal error of each observation in file order, each from two uniforms of 53 bits by
// Box-Muller (its cosine branch), then the observation that takes the planted error and its
// sign. Every set takes the same count, so a worker starts at its first set by discarding the
// numbers before it, and the sets are the same however many workers share them.
//
// The planted error goes into the set's own measurements: the set adjusted again with one
// observation changed by one MDB. Each share still counts independent sets, and the detection
// then sees exactly what a surveyor's blunder does, one wrong value among honest ones.
//
// The workers are processes, not threads: an adjustment runs on the globals of the program and
// in a private current directory. Each takes a block of consecutive sets, adjusts them with one
// kernel thread and sends them back through a pipe when its block is done.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "state/failure.h"
#include "design/design.h"

namespace geofit::design {
namespace {

using results::Refused;

constexpr double two_pi = 6.283185307179586477;

// A uniform number in [0, 1) from the top 53 bits of one draw.
double uniform(std::mt19937_64& draws) { return static_cast<double>(draws() >> 11) * 0x1p-53; }

// A standard normal number from two draws.
double normal(std::mt19937_64& draws) {
  const double u = 1 - uniform(draws);  // (0, 1]: the logarithm is finite
  const double v = uniform(draws);
  return std::sqrt(-2 * std::log(u)) * std::cos(two_pi * v);
}

// The level of one observation's test without a snooping run to take it from: the Sidak level
// of alpha over all the n observations, as the view's reliability takes it.
double test_level(const SimulationRequest& request, size_t n) {
  if (request.options.alpha0 > 0) return request.options.alpha0;
  return -std::expm1(std::log1p(-request.options.alpha) / static_cast<double>(n));
}

// What every set of a simulation shares.
struct Experiment {
  std::string name, cor, obn, clean_answers, snooping_answers;
  std::vector<ObservationRecord> records;
  std::vector<std::array<long double, 3>> truth;  // by station index - 1
  std::vector<int> checked;                        // the observations an error of one MDB can go into
  std::vector<double> mdb;                         // by observation, error unit (cc, cm)
  double alpha = 0;
  unsigned long seed = 0;
  unsigned long long draws_per_set = 0;
};

Experiment experiment(const SimulationRequest& request, const engine::SolutionFigures& planned) {
  Experiment e;
  e.name = request.name, e.cor = request.cor, e.obn = request.planned_obn;
  e.clean_answers = request.datum_answers + "n\n2\n";
  e.snooping_answers = request.datum_answers + "y\n2\n";
  const ProjectRecords records =
      check_project_files(request.cor, request.name + ".cor", request.planned_obn, request.name + ".obn");
  e.records = records.observations;
  for (const CoordinateRecord& c : records.coordinates) e.truth.push_back({c.xyz[0], c.xyz[1], c.xyz[2]});
  if (planned.observations.size() != e.records.size())
    throw Refused("the pre-analysis has " + std::to_string(planned.observations.size()) + " observations, the plan " +
                  std::to_string(e.records.size()));
  const double delta0 = view::non_centrality(test_level(request, e.records.size()), request.options.power);
  for (size_t k = 0; k < e.records.size(); ++k) {
    const engine::ObservationFigures& o = planned.observations[k];
    const bool checked = o.redundancy >= view::unchecked_below;
    e.mdb.push_back(checked ? delta0 * o.sigma / std::sqrt(o.redundancy) : results::none);
    if (checked) e.checked.push_back(static_cast<int>(k));
  }
  e.alpha = request.options.alpha;
  e.seed = request.seed;
  e.draws_per_set = 2 * e.records.size() + 2;
  return e;
}

// A value with an error in its error unit (cc, cm) added; an angle folded into [0, 400) grad.
long double with_error(long double value, int code, double error) {
  if (!is_angle(code)) return value + static_cast<long double>(error) / 100;
  long double v = std::fmod(value + static_cast<long double>(error) / 10000, 400.0L);
  if (v < 0) v += 400;
  return v >= 400 ? 0 : v;
}

// The first solution of the plan with the observed values `values`, as the program's own run
// computes it, at full precision. The run's report is not read back (adjust_project does that for
// a companion's page): its figures are these, and reading it would cost a tenth of the time.
results::Solution first_solution(const Experiment& e, const std::vector<long double>& values,
                                 const std::string& answers) {
  engine::Repetition run =
      engine::repeat_run(e.name, e.cor, engine::with_values(e.obn, e.records, values), answers, {}, false, nullptr);
  return std::move(run.solutions.at(0).solution);
}

// The set drawn next from `draws`, adjusted clean and with its planted error.
SimulatedSet simulated_set(const Experiment& e, std::mt19937_64& draws) {
  std::vector<long double> values(e.records.size());
  for (size_t k = 0; k < values.size(); ++k)
    values[k] =
        with_error(e.records[k].value, e.records[k].code, normal(draws) * static_cast<double>(e.records[k].mse));
  const double pick = uniform(draws);
  const double sign = (draws() >> 63) != 0 ? 1 : -1;

  SimulatedSet set;
  {
    const results::Solution solution = first_solution(e, values, e.clean_answers);
    set.dof = solution.statistics.dof;
    for (size_t s = 0; s < solution.stations.size(); ++s) {
      const results::StationResult& station = solution.stations[s];
      if ((station.fixed & 3) == 0) set.horizontal.push_back(squared_distance(station, e.truth.at(s), 2));
      if ((station.fixed & 7) == 0) set.spatial.push_back(squared_distance(station, e.truth.at(s), 3));
    }
    const view::VarianceTest test = view::variance_test(solution.statistics, e.alpha);
    if (test.defined) set.variance_accepted = test.accepted;
  }
  if (!e.checked.empty()) {
    const size_t at = std::min(e.checked.size() - 1, static_cast<size_t>(pick * static_cast<double>(e.checked.size())));
    const int k = e.checked[at];
    values[k] = with_error(values[k], e.records[k].code, sign * e.mdb[k]);
    const view::SnoopingTest test = view::snooping_test(first_solution(e, values, e.snooping_answers), e.alpha);
    if (test.defined) set.detected = std::find(test.flagged.begin(), test.flagged.end(), k) != test.flagged.end();
  }
  return set;
}

// The sets [first, last) in order; a set whose adjustment fails is named in the refusal.
std::vector<SimulatedSet> sets_in_order(const Experiment& e, int first, int last) {
  std::mt19937_64 draws(e.seed);
  draws.discard(static_cast<unsigned long long>(first) * e.draws_per_set);
  std::vector<SimulatedSet> sets;
  for (int k = first; k < last; ++k) {
    const std::string which = "simulated set " + std::to_string(k + 1) + ": ";
    try {
      sets.push_back(simulated_set(e, draws));
    } catch (const Refused& refused) {
      throw Refused(which + refused.what());
    } catch (const Failure& failure) {
      throw Refused(which + failure.message);
    } catch (...) {
      throw Refused(which + "the adjustment ended unexpectedly");
    }
  }
  return sets;
}

// ---------------------------------------------------------------------------------------------
// The message of a worker through its pipe: a status byte, then the sets (0) or the refusal (1).

template <class T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_values(std::string& out, const std::vector<double>& values) {
  put(out, static_cast<std::uint32_t>(values.size()));
  out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
}

std::string message_of_sets(const std::vector<SimulatedSet>& sets) {
  std::string out(1, '\0');
  put(out, static_cast<std::uint32_t>(sets.size()));
  for (const SimulatedSet& s : sets) {
    put(out, static_cast<std::int32_t>(s.dof));
    put(out, static_cast<std::int32_t>(s.variance_accepted));
    put(out, static_cast<std::int32_t>(s.detected));
    put_values(out, s.horizontal);
    put_values(out, s.spatial);
  }
  return out;
}

const char* const broken_worker = "a worker process of the simulation ended unexpectedly";

// Reads a worker's message back; Refused where it is not whole.
class Message {
 public:
  explicit Message(const std::string& text) : text_(text) {}
  template <class T>
  T take() {
    T v;
    need(sizeof v);
    std::memcpy(&v, text_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::vector<double> take_values() {
    std::vector<double> values(take<std::uint32_t>());
    need(values.size() * sizeof(double));
    std::memcpy(values.data(), text_.data() + at_, values.size() * sizeof(double));
    at_ += values.size() * sizeof(double);
    return values;
  }
  std::string rest() const { return text_.substr(at_); }
  bool whole() const { return at_ == text_.size(); }

 private:
  void need(size_t bytes) const {
    if (text_.size() - at_ < bytes) throw Refused(broken_worker);
  }
  const std::string& text_;
  size_t at_ = 0;
};

void append_sets(const std::string& text, std::vector<SimulatedSet>& sets) {
  Message m(text);
  if (m.take<char>() != '\0') throw Refused(m.rest());
  const std::uint32_t count = m.take<std::uint32_t>();
  for (std::uint32_t k = 0; k < count; ++k) {
    SimulatedSet s;
    s.dof = m.take<std::int32_t>();
    s.variance_accepted = m.take<std::int32_t>();
    s.detected = m.take<std::int32_t>();
    s.horizontal = m.take_values();
    s.spatial = m.take_values();
    sets.push_back(std::move(s));
  }
  if (!m.whole()) throw Refused(broken_worker);
}

bool write_all(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += static_cast<size_t>(wrote);
  }
  return true;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

// The body of a worker process: its block of sets, the message, the end (no destructor of the
// parent's objects runs in it).
[[noreturn]] void work(const Experiment& e, int first, int last, int fd, pid_t parent) {
  // A worker whose parent is gone ends as if interrupted, its private directory removed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  // The workers have the processors between them; kernel threads of their own would only wait.
  setenv("GEOFIT3_THREADS", "1", 1);
  std::string text;
  try {
    text = message_of_sets(sets_in_order(e, first, last));
  } catch (const Refused& refused) {
    text = std::string(1, '\1') + refused.what();
  }
  _exit(write_all(fd, text) ? 0 : 1);
}

// The started workers; those not yet waited for are ended and waited for when it goes.
struct Worker {
  pid_t pid = -1;
  int fd = -1;
};
class Workers {
 public:
  ~Workers() {
    for (Worker& w : list) {
      if (w.fd >= 0) ::close(w.fd);
      if (w.pid > 0) {
        ::kill(w.pid, SIGTERM);
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
    }
  }
  std::vector<Worker> list;
};

std::vector<SimulatedSet> sets_of_workers(const Experiment& e, int count, int workers) {
  Workers started;
  const pid_t parent = getpid();
  for (int w = 0; w < workers; ++w) {
    const int first = static_cast<int>(static_cast<long>(count) * w / workers);
    const int last = static_cast<int>(static_cast<long>(count) * (w + 1) / workers);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
      throw Refused(std::string("no pipe for a worker of the simulation (") + std::strerror(errno) + ")");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      work(e, first, last, fds[1], parent);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      throw Refused(std::string("no worker process for the simulation (") + std::strerror(errno) + ")");
    }
    started.list.push_back({pid, fds[0]});
  }
  std::vector<SimulatedSet> sets;
  for (Worker& w : started.list) {
    const std::string text = read_all(w.fd);
    ::close(w.fd);
    w.fd = -1;
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Refused(broken_worker);
    append_sets(text, sets);  // or the refusal, as the worker words it
  }
  return sets;
}

// The share x / n with the Clopper-Pearson interval at an effective count of trials `n`, whose
// hits x = n p need not be whole.
Share share_at(long hits, long trials, double n, double expected) {
  Share s;
  s.hits = hits, s.trials = trials, s.expected = expected;
  if (trials <= 0) return s;
  s.share = static_cast<double>(hits) / static_cast<double>(trials);
  s.effective_trials = n;
  const double x = s.share * n;
  s.lower = hits == 0 ? 0 : boost::math::ibeta_inv(x, n - x + 1, 0.025);
  s.upper = hits == trials ? 1 : boost::math::ibeta_inv(x + 1, n - x, 0.975);
  return s;
}

}  // namespace

std::vector<SimulatedSet> simulated_sets(const SimulationRequest& request, const engine::SolutionFigures& planned,
                                         int workers) {
  const Experiment e = experiment(request, planned);
  const int count = std::max(request.sets, 0);
  workers = std::clamp(workers, 1, std::max(count, 1));
  if (workers == 1) return sets_in_order(e, 0, count);
  return sets_of_workers(e, count, workers);
}

// The Cholesky factor L of C row by row, and with it L^-1 d, whose squared length is d' C^-1 d.
double squared_distance(const results::StationResult& station, const std::array<long double, 3>& truth, int dim) {
  double d[3], l[3][3] = {};
  for (int c = 0; c < dim; ++c) d[c] = static_cast<double>((station.adjusted[c] - truth[c]) * 1000);
  double sum = 0;
  for (int p = 0; p < dim; ++p) {
    for (int q = 0; q <= p; ++q) {
      double v = station.cov[p][q];
      for (int k = 0; k < q; ++k) v -= l[p][k] * l[q][k];
      if (p == q) {
        if (!(v > 0)) return results::none;
        l[p][p] = std::sqrt(v);
      } else {
        l[p][q] = v / l[q][q];
      }
    }
    // The forward substitution's element p of L^-1 d.
    double z = d[p];
    for (int k = 0; k < p; ++k) z -= l[p][k] * d[k];
    d[p] = z / l[p][p];
    sum += d[p] * d[p];
  }
  return sum;
}

double ellipsoid_factor(double p, int dof) {
  if (dof > 0) return std::sqrt(3 * view::fisher_f_quantile(p, 3, dof));
  return std::sqrt(view::chi_squared_quantile(p, 3));
}

Share binomial_share(long hits, long trials, double expected) {
  return share_at(hits, trials, static_cast<double>(trials), expected);
}

Share clustered_share(const std::vector<std::array<long, 2>>& clusters, double expected) {
  long hits = 0, trials = 0;
  for (const auto& [h, t] : clusters) hits += h, trials += t;
  const double k = static_cast<double>(clusters.size()), n = static_cast<double>(trials);
  if (trials <= 0 || clusters.size() < 2) return share_at(hits, trials, n, expected);
  // The variance of the ratio estimate from the clusters' deviations from it.
  const double p = static_cast<double>(hits) / n;
  double squares = 0;
  for (const auto& [h, t] : clusters) {
    const double deviation = static_cast<double>(h) - p * static_cast<double>(t);
    squares += deviation * deviation;
  }
  const double v = k / (k - 1) * squares / (n * n);
  const double effective = v > 0 ? std::min(n, p * (1 - p) / v) : n;
  return share_at(hits, trials, effective, expected);
}

Simulation shares(const SimulationRequest& request, const std::vector<SimulatedSet>& sets, RegionFactor ellipse,
                  RegionFactor ellipsoid, size_t observations) {
  std::vector<std::array<long, 2>> ellipses, ellipsoids;
  long accepted = 0, tested = 0, detected = 0, planted = 0;
  for (const SimulatedSet& s : sets) {
    const double e = ellipse(request.confidence, s.dof), g = ellipsoid(request.confidence, s.dof);
    std::array<long, 2> in_ellipse = {0, static_cast<long>(s.horizontal.size())};
    std::array<long, 2> in_ellipsoid = {0, static_cast<long>(s.spatial.size())};
    for (double d2 : s.horizontal) in_ellipse[0] += d2 <= e * e;
    for (double d2 : s.spatial) in_ellipsoid[0] += d2 <= g * g;
    ellipses.push_back(in_ellipse);
    ellipsoids.push_back(in_ellipsoid);
    if (s.variance_accepted >= 0) accepted += s.variance_accepted, ++tested;
    if (s.detected >= 0) detected += s.detected, ++planted;
  }
  Simulation out;
  out.sets = static_cast<int>(sets.size());
  out.seed = request.seed;
  out.ellipse_coverage = clustered_share(ellipses, request.confidence);
  out.ellipsoid_coverage = clustered_share(ellipsoids, request.confidence);
  out.variance_test_accepted = binomial_share(accepted, tested, 1 - request.options.alpha);
  // What data snooping promises for an error of one MDB: the power of its own test, Student's t
  // with f - 1 degrees of freedom, which reaches the MDB's beta0 (a normal test) only for large f.
  const double alpha0 = test_level(request, observations);
  const int f = sets.empty() ? 0 : sets.front().dof;
  const double promised = f > 1 && observations > 0
                              ? snooping_power(alpha0, view::non_centrality(alpha0, request.options.power), f)
                              : results::none;
  out.detected = binomial_share(detected, planted, promised);
  return out;
}

double snooping_power(double alpha0, double delta0, int dof) {
  const double critical = view::student_t_quantile(1 - alpha0 / 2, dof - 1);
  const boost::math::non_central_t t(dof - 1, delta0);
  return boost::math::cdf(boost::math::complement(t, critical)) + boost::math::cdf(t, -critical);
}

Simulation simulate(const SimulationRequest& request, const engine::SolutionFigures& planned) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return shares(request, simulated_sets(request, planned, processors), view::confidence_factor, ellipsoid_factor,
                planned.observations.size());
}

}  // namespace geofit::design
