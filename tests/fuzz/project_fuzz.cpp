// Fuzz target: the check and loading of a project, and, when the check accepts it, the
// observation pass, the datum step and the report of the first solution, headless.
//
// An input is the coordinate file, a line "== NET.obn ==", the observation file and, optionally,
// a line "== answers ==" followed by the answers typed to the dialogs. Without answers the datum
// is the free network where the defect allows it, else (and after a refusal) the first two
// stations fixed in x, y and z; data snooping is requested. Each input runs in a fresh global
// state in a directory of its own, and must end in one of the ways a run may end:
//   - refused by the check, with a message that names a file of the project;
//   - stopped by a failure of the arithmetic (never by a file that the passes read otherwise
//     than the check did);
//   - ended by the end of the answers;
//   - a complete report whose numbers are all numbers (no nan, no inf), its variances not below 0
//     beyond round-off, and which the companions' reader reads back as a report of the project.
// After every end only the two project files are left in the directory, and the report after a
// complete one. The directory itself goes when the process ends, however it ends
// (fuzz_directory.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "driver/run.h"
#include "fixture.h"
#include "fuzz_directory.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "report/report.h"
#include "results/results.h"
#include "solution/solution.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"

using namespace geofit;

namespace {

constexpr std::string_view obn_marker = "== NET.obn ==\n";
constexpr std::string_view answers_marker = "== answers ==\n";

// The directory the fuzzer was started in, and the one each input runs in.
std::filesystem::path started_in, work_dir;

// A broken expectation is a finding: said on standard error, then the abort that the fuzzer
// records (from the directory it was started in, where it writes the input).
void expect(bool holds, const char* what, const std::string& detail = "") {
  if (holds) return;
  std::fprintf(stderr, "project fuzz target: %s%s\n", what, detail.c_str());
  std::error_code ignored;
  std::filesystem::current_path(started_in, ignored);
  std::abort();
}

// Cuts `text` at its first line that is `marker`: the text before the line is returned, the text
// after it left in `text`, and `found` tells whether there was one (all of it is returned if not).
std::string_view split(std::string_view& text, std::string_view marker, bool& found) {
  for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1))
    if (at == 0 || text[at - 1] == '\n') {
      const std::string_view before = text.substr(0, at);
      text = text.substr(at + marker.size());
      found = true;
      return before;
    }
  const std::string_view all = text;
  text = {};
  found = false;
  return all;
}

// The answers when the input gives none: inner constraints where the defect allows them, then
// (after a refusal of the free network, whose message takes one key) the first two stations
// fixed in x, y and z; yes to data snooping.
std::string default_answers() {
  const std::string fixed = "1\n" + std::to_string(idst[1]) + "\n7\n" +
                            (n1 > 1 ? std::to_string(idst[2]) + "\n7\n" : "") + "0\n";
  return (iflag == 4 || iflag == 5 ? "2\ny\n" : "") + fixed + "y\n";
}

void expect_finite(const std::vector<real>& values) {
  for (real v : values) expect(std::isfinite(v), "a coordinate or correction is not finite");
}

// A report that prints a nan or an infinity, or a solution that holds one or a negative
// variance, lies (after accuracy_section, which formed the round-off bounds of Q).
void expect_truthful_solution() {
  std::fflush(fptr6);
  const std::string report = read_fixture(draft_name(fname3));  // the report before it takes its place
  for (const char* word : {"nan", "NAN", "inf", "INF"})
    expect(report.find(word) == std::string::npos, "the report prints ", word);
  expect(std::isfinite(sa2) && sa2 >= 0, "the variance is not a variance");
  // Round-off of a cofactor that is 0 in exact arithmetic may fall either side of 0; the report
  // shows it as 0, and only a variance below 0 beyond its round-off bound is a fault.
  for (long p = 1; p <= n2; ++p)
    expect(shown_cofactor(p, p) >= 0, "a cofactor Q(p, p) is negative beyond its round-off, or nan");
  expect_finite(xs);
  expect_finite(xf);
  expect_finite(yf);
  expect_finite(zf);
  // A report that its own readers refuse cannot be looked at or iterated on.
  try {
    const results::ProjectRecords project =
        results::check_project_files(read_fixture(fname1), fname1, read_fixture(fname2), fname2);
    results::check_report(results::read_report(report, fname3), project.coordinates, project.observations, projectname);
  } catch (const results::Refused& refused) {
    expect(false, "the companions refuse the report: ", refused.what());
  }
}

// How an input ended, on standard error when GEOFIT3_FUZZ_SHOW is set (to look at a corpus).
void show(const std::string& end) {
  static const bool wanted = std::getenv("GEOFIT3_FUZZ_SHOW") != nullptr;
  if (wanted) std::fprintf(stderr, "%s\n", end.c_str());
}

// Returns true when the run finished with its report.
bool run_headless(bool answered) {
  bool accepted = false;
  try {
    expect(open_project_files(), "the project files do not open");
    check_project();
    accepted = true;
    work();
    create_run_files();
    read_project();
    observation_pass();
    eliminate_orientations();
    if (!answered) con::open_script(default_answers());
    constr3();
    complete_solution();
    first_label();
    wri_cor();
    snoop = mes_dasn();
    adjusted_observations();
    accuracy_section();
    expect_truthful_solution();
    clean_up(true);
    show("finished");
    closing_sequence(0);
    return true;
  } catch (const Failure& failure) {
    const std::string& text = failure.message;
    if (!accepted)
      expect(text.rfind("NET.cor", 0) == 0 || text.rfind("NET.obn", 0) == 0, "a refusal without its file: ", text);
    else
      expect(text.find("changed during the run") == std::string::npos && text.find("scratch") == std::string::npos,
             "the passes read the files otherwise than the check: ", text);
    show((accepted ? "failed: " : "refused: ") + text);
    // The key that closes the box may be the end of the answers, which ends the run there.
    try {
      show_message_box(text);
    } catch (const con::RunEnd&) {
    }
    clean_up(false);
  } catch (const con::RunEnd& end) {
    expect(end.status == 1, "the end of the answers ends with status ", std::to_string(end.status));
    show("answers ended");
    clean_up(false);
  }
  closing_sequence(1);
  return false;
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Entered for each input only: the fuzzer's own paths stay relative to where it was started.
  work_dir = fuzz_directory("geofit3-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  started_in = std::filesystem::current_path();
  std::filesystem::current_path(work_dir);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  bool found = false, answered = false;
  const std::string_view cor = split(rest, obn_marker, found);
  const std::string_view obn = split(rest, answers_marker, answered);
  std::ofstream("NET.cor", std::ios::binary) << cor;
  std::ofstream("NET.obn", std::ios::binary) << obn;

  reset_globals();
  projectname = "NET";
  con::open_script(std::string(rest));
  const bool finished = run_headless(answered);

  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string file = entry.path().filename();
    expect(file == "NET.cor" || file == "NET.obn" || (finished && file == "NET.sl1"), "the run leaves ", file);
  }
  std::remove("NET.sl1");
  std::filesystem::current_path(started_in);
  return 0;
}
