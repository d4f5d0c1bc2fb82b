// full_solution: the run of a finished project repeated in-process, headless, in a private
// directory; its report checked against the printed one; its figures at full precision.
//
// The repetition is the program's own run: its steps (adjust_network) with the console in script
// mode, the dialogs answered from the report (run_answers), the scratch files and the report in
// a temporary directory that is the current directory for the time of the run and goes with
// everything in it afterwards. The project files there are the texts the companion read and
// checked against the report, so the run adjusts exactly the project the report is of.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "engine/engine.h"

namespace geofit::engine {
namespace {

// A fresh directory under $TMPDIR (else /tmp), the current directory from construction to
// destruction; then the former one again, and the directory goes with its contents.
class PrivateDirectory {
 public:
  PrivateDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/geofit3-" + std::string(6, 'X');
    // Interrupts wait from before the directory exists until the handler knows it, so that none
    // can end the program in between and leave it behind.
    con::hold_interrupts(true);
    if (!mkdtemp(path.data())) {
      const std::string why = std::strerror(errno);
      con::hold_interrupts(false);
      throw results::Refused("no directory for the recomputation can be made in " + path.substr(0, path.rfind('/')) +
                             " (" + why + ")");
    }
    path_ = std::filesystem::absolute(path).string();
    // An interrupt removes the run's files in it (the project's copies among them), then it;
    // registering it lets the held interrupts through.
    con::remove_directory_on_interrupt(path_);
    home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_ < 0 || ::chdir(path_.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      remove();
      throw results::Refused("the directory of the recomputation cannot be entered (" + why + ")");
    }
  }
  ~PrivateDirectory() {
    // The former directory is where every path of the caller is taken from; it must come back.
    if (home_ >= 0 && ::fchdir(home_) != 0) std::abort();
    remove();
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

 private:
  void remove() {
    con::remove_directory_on_interrupt("");
    if (home_ >= 0) ::close(home_);
    home_ = -1;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path_;
  int home_ = -1;
};

// A copy of a project file, made as a file of the run, so that an interrupt removes it.
void write_file(const std::string& name, const std::string& text) {
  std::FILE* out = create_run_file(name, "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (!out || std::fclose(out) != 0 || !written)
    throw results::Refused("the project cannot be copied for the recomputation");
}

// True when the file `name` holds exactly `text`; read a buffer at a time, so that a report of
// many megabytes is not held a second time beside the cofactor matrix.
bool holds_text(const std::string& name, std::string_view text) {
  std::ifstream in(name, std::ios::binary);
  char buffer[1 << 16];
  size_t at = 0;
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    if (at + got > text.size() || std::memcmp(text.data() + at, buffer, got) != 0) return false;
    at += got;
  }
  return !in.bad() && at == text.size();
}

// The run's own files go and its globals return to their initial state, however it ended.
struct RunCleanup {
  ~RunCleanup() {
    clean_up(false);
    con::close();
  }
};

// The full-precision figures take the places of the printed ones.
void replace_figures(results::Solution& printed, const results::Solution& full) {
  for (size_t s = 0; s < printed.stations.size(); ++s) {
    results::StationResult& p = printed.stations[s];
    const results::StationResult& f = full.stations[s];
    for (int c = 0; c < 3; ++c) {
      p.adjusted[c] = f.adjusted[c];
      p.correction[c] = f.correction[c];
      for (int e = 0; e < 3; ++e)
        if (results::given(p.cov[c][e])) p.cov[c][e] = f.cov[c][e];
    }
  }
  for (size_t o = 0; o < printed.observations.size(); ++o) {
    results::ObservationResult& p = printed.observations[o];
    const results::ObservationResult& f = full.observations[o];
    p.error = f.error;
    p.adjusted = f.adjusted;
    if (results::given(p.ti)) p.ti = f.ti;
  }
  const int f_line = printed.statistics.f_line, line = printed.statistics.line;
  const bool has_f = results::given(printed.statistics.f_statistic);
  printed.statistics = full.statistics;
  printed.statistics.line = line, printed.statistics.f_line = f_line;
  if (!has_f) printed.statistics.f_statistic = results::none;
}

}  // namespace

std::vector<SolutionFigures> full_solution(results::Run& run, const Pairs& pairs) {
  const std::string report_file = run.name + ".sl1";
  // The covariances of a pair are read by the stations' places in Q: both must be stations.
  std::set<int> codes;
  for (const results::StationResult& st : run.report.solutions.front().stations) codes.insert(st.code);
  for (const auto& [from, to] : pairs)
    if (!codes.count(from) || !codes.count(to) || from == to)
      throw results::Refused("the pair " + std::to_string(from) + " " + std::to_string(to) +
                             " is not a pair of two stations of the network");
  std::vector<SolutionAtFullPrecision> solutions;
  bool same_text = false;
  std::string recomputed;
  {
    PrivateDirectory directory;
    reset_globals();
    RunCleanup cleanup;
    try {
      write_file(run.name + ".cor", run.coordinate_text);
      write_file(run.name + ".obn", run.observation_text);
      con::open_script(run_answers(run.report));
      projectname = run.name;
      if (!open_project_files()) throw results::Refused("the project cannot be opened for the recomputation");
      check_project();
      create_run_files();
      adjust_network([&] { solutions.push_back(solution_figures(pairs, solutions.empty() ? nullptr : &solutions[0])); });
      std::fflush(fptr6);
      // A recomputed report that is the printed one byte for byte equals it at every printed
      // digit; only one that is not is read again and compared figure by figure.
      same_text = holds_text(draft_name(fname3), run.report_text);
      if (!same_text) recomputed = results::file_text(draft_name(fname3), "the recomputed report");
    } catch (const Failure& failure) {
      throw results::Refused("the adjustment of the report cannot be repeated: " + failure.message);
    } catch (const con::RunEnd&) {
      // The answers ran out: a dialog asked for something the report does not state.
      throw results::Refused(report_file + ": its adjustment cannot be repeated with its datum and constraints");
    }
  }
  if (!same_text) {
    const results::Report again = results::read_report(recomputed, report_file);
    if (const std::string difference = first_difference(run.report, again, report_file); !difference.empty())
      throw results::Refused(difference);
  }
  std::vector<SolutionFigures> figures;
  for (size_t k = 0; k < solutions.size(); ++k) {
    replace_figures(run.report.solutions[k], solutions[k].solution);
    figures.push_back(std::move(solutions[k].figures));
  }
  return figures;
}

}  // namespace geofit::engine
