// The headless repetition of a run (repeat_run): the program's own steps on a project given as
// texts, with the console in script mode and the dialogs answered from a script, in a private
// directory that is the current directory for the time of the run and goes with everything in it
// afterwards; and the adjustment of a project given as texts (adjust_project), its report read
// back with the figures at full precision.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
void write_file(const std::string& name, std::string_view text) {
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

}  // namespace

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


void private_run(const std::string& name, std::string_view cor, std::string_view obn, const std::string& answers,
                 const std::function<void()>& steps) {
  PrivateDirectory directory;
  reset_globals();
  RunCleanup cleanup;
  write_file(name + ".cor", cor);
  write_file(name + ".obn", obn);
  con::open_script(answers);
  projectname = name;
  if (!open_project_files()) throw results::Refused("the project cannot be opened for the recomputation");
  check_project();
  create_run_files();
  steps();
}

Repetition repeat_run(const std::string& name, std::string_view cor, std::string_view obn, const std::string& answers,
                      const Pairs& pairs, bool a_priori, const std::string* expected,
                      const std::function<void()>& in_solution) {
  Repetition out;
  private_run(name, cor, obn, answers, [&] {
    adjust_network(
        [&] {
          out.solutions.push_back(solution_figures(pairs, out.solutions.empty() ? nullptr : &out.solutions[0]));
          if (in_solution) in_solution();
        },
        a_priori ? VarianceFactor::a_priori : VarianceFactor::a_posteriori);
    std::fflush(fptr6);
    // A report that is the expected one byte for byte need not be read at all.
    out.same_text = expected && holds_text(draft_name(fname3), *expected);
    if (!out.same_text) out.report_text = results::file_text(draft_name(fname3), "the recomputed report");
  });
  return out;
}

Adjustment adjust_project(const std::string& name, const std::string& cor, const std::string& obn,
                          const std::string& answers, const Pairs& pairs, bool a_priori,
                          const std::function<void()>& in_solution) {
  Adjustment out;
  results::Run& run = out.run;
  run.name = name;
  const ProjectRecords records = check_project_files(cor, name + ".cor", obn, name + ".obn");
  run.coordinates = records.coordinates;
  run.observations = records.observations;
  run.coordinate_text = cor;
  run.observation_text = obn;
  Repetition repetition = repeat_run(name, cor, obn, answers, pairs, a_priori, nullptr, in_solution);
  run.report_text = std::move(repetition.report_text);
  run.report = results::read_report(run.report_text, name + ".sl1");
  for (size_t k = 0; k < repetition.solutions.size(); ++k) {
    replace_figures(run.report.solutions[k], repetition.solutions[k].solution);
    out.figures.push_back(std::move(repetition.solutions[k].figures));
  }
  return out;
}

}  // namespace geofit::engine
