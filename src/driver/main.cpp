// GEOFIT3: least-squares adjustment of a 3-D local surveying network. main is the list of the
// steps of one run; each step lives in its own module.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "state/failure.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "report/report.h"
#include "terminal/terminal.h"

using namespace geofit;

namespace {

// End of input is no answer: the line on standard error names the question that was waiting;
// an end for another reason says it.
std::vector<std::string> notes_of(const con::RunEnd& end) {
  if (!end.note.empty()) return {end.note};
  if (end.status != 1) return {};
  return {"end of input at: " + end.question};
}

// A failure is shown in a box; the run then ends without its unfinished files (with the status
// of an interrupt or end of input that comes while the box waits for its key).
int end_after_failure(const Failure& failure) {
  int status = 1;
  std::vector<std::string> notes;
  try {
    show_message_box(failure.message);
  } catch (const con::RunEnd& end) {
    status = end.status;
    notes = notes_of(end);
  }
  clean_up(false);
  return closing_sequence(status, notes);
}

// An interrupt or end of input in a dialog. When every section of the report is written (the
// final-file question, the completion box) end of input keeps the results as the end of the run
// would; otherwise the unfinished files go.
int end_in_dialog(const con::RunEnd& end, bool report_complete) {
  std::vector<std::string> notes = notes_of(end);
  if (end.status == 1 && report_complete) {
    try {
      keep_results();
    } catch (const Failure& failure) {
      notes.push_back(failure.message);
    }
  }
  clean_up(false);
  return closing_sequence(end.status, notes);
}

// A directory that another run holds, or where no lock file can be made, is refused before any
// file is created or changed: a box, then the same news on standard error once the screen is
// restored.
int refuse_directory(con::Lock lock) {
  const std::string name = con::lock_file;
  const std::string box = lock == con::Lock::busy         ? "Another run is using this directory"
                          : lock == con::Lock::not_a_file ? "The name <" + name + "> is taken by a link or a special file: remove it"
                                                          : "The lock file <" + name + "> cannot be created";
  const std::string note = lock == con::Lock::busy         ? "another run is using this directory"
                           : lock == con::Lock::not_a_file ? "the name " + name + " is taken by a link or a special file"
                                                           : "the lock file " + name + " cannot be created";
  int status = 1;
  std::vector<std::string> notes = {note};
  try {
    show_message_box(box);
  } catch (const con::RunEnd& end) {
    status = end.status;
    for (const std::string& more : notes_of(end)) notes.push_back(more);
  }
  return closing_sequence(status, notes);
}

int run() {
  bool report_complete = false;
  try {
    set_up_screen();
    if (const con::Lock lock = con::lock_directory(); lock != con::Lock::taken) return refuse_directory(lock);
    if (!enter_project_name()) return closing_sequence(0);
    if (std::optional<int> refused = start_answer_record()) return *refused;
    clear_message();
    if (!open_project_files()) return closing_sequence(1);
    check_project();
    work();
    hide_cursor(24);
    create_run_files();
    adjust_network();
    report_complete = true;
    create_file_st1();
    keep_results();
    show_completion();
    clean_up(true);
    return closing_sequence(0);
  } catch (const Failure& failure) {
    return end_after_failure(failure);
  } catch (const con::RunEnd& end) {
    return end_in_dialog(end, report_complete);
  } catch (const std::exception& error) {
    // Whatever else stops the run (a thread that cannot start, memory) ends it in the same order.
    return end_after_failure(Failure{std::string("The adjustment stopped: ") + error.what()});
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (std::optional<int> answered = take_command_line(argc, argv)) return *answered;
  if (!con::open()) return 1;
  return run();
}
