// Project files (open_project_files).
//
// Derives the four file names from the name as typed (extensions in lower
// case) and opens both input files; a file that does not open is named in the missing-file box.
#include "console/console.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

bool open_project_files() {
  fname1 = projectname + ".cor";
  fname2 = projectname + ".obn";
  fname3 = projectname + ".sl1";
  fname4 = projectname + ".st1";
  fptr4 = open_project_file(fname1);
  if (!fptr4) {
    show_message_box("The file <" + fname1 + "> is not available");
    return false;
  }
  fptr5 = open_project_file(fname2);
  if (!fptr5) {
    std::fclose(fptr4);
    fptr4 = nullptr;
    show_message_box("The file <" + fname2 + "> is not available");
    return false;
  }
  return true;
}

}  // namespace geofit
