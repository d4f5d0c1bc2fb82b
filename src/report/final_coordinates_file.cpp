// Final coordinate file (create_file_st1).
//
// The optional file of the final coordinates of the instrument stations.
//
// Purpose
//   Asks whether the file is wanted; on yes writes fname4 (the project name with ".st1") with
//   one record "%d %.3Lf %.3Lf %.3Lf" per instrument station in the order of stat_ins: its code
//   and its adjusted x, y, z in m, in the layout of the coordinate file. The records go to the
//   draft of fname4, which replaces an existing file when the run keeps its results
//   (keep_results). Only the first character of the answer counts; an answer that is neither yes
//   nor no is asked for again. On no nothing is created or changed.
// Globals read
//   fname4            name of the file
//   nstp, stat_ins    instrument stations, codes in order of first appearance
//   idinv             station index of each code
//   xf, yf, zf        adjusted coordinates of the last solution, m, by station index
// Globals written
//   none; the screen: the question, then the WORKING box while the file is written.
// Failure
//   A file that cannot be created or written is named in a message box; after a key the
//   operation returns normally, so the run still ends through its completion box.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "platform/console.h"
#include "report/report.h"

namespace geofit {
namespace {

// The question, drawn anew for every answer so that a refused one leaves no echo behind; true
// for yes.
bool final_file_wanted() {
  for (;;) {
    cls_mes();
    draw_box({8, 11, {std::string(65, ' '),
                      "  Do you want a file to be created, including the final          ",
                      "  adjusted coordinates of the network' station points [y/n]:     ",
                      std::string(65, ' ')}});
    open_field(68, 13, 3);
    const char first = con::read_word()[0];
    hide_cursor(24);
    if (first == 'y' || first == 'Y') return true;
    if (first == 'n' || first == 'N') return false;
  }
}

// Writes the records into the draft of the file; false when it cannot be created or written
// completely.
bool write_final_file() {
  if (!replaceable(fname4)) return false;
  const std::string draft = draft_name(fname4);
  std::FILE* file = nullptr;
  try {
    file = create_run_file(draft, "w");
  } catch (const Failure&) {  // a link put in the way since the run began: the report stays
  }
  if (!file) return false;
  for (int16 d = 1; d <= nstp; ++d) {
    const int16 code = stat_ins[d];
    const int16 index = idinv[code];
    std::fprintf(file, "%d %.3Lf %.3Lf %.3Lf\n", code, xf[index], yf[index], zf[index]);
  }
  const bool written = !std::ferror(file);
  return std::fclose(file) == 0 && written;
}

}  // namespace

void create_file_st1() {
  if (!final_file_wanted()) return;
  cls_mes();
  work();
  hide_cursor(24);
  if (write_final_file())
    keep_at_finish(fname4);
  else
    show_message_box("The file <" + fname4 + "> cannot be created");
}

}  // namespace geofit
