// Command line (take_command_line, start_answer_record).
//
// The command line of geofit3: --help (-h) and --version (-V) are answered on standard output,
// anything else that is not a project name or --record (-r) is a usage error on standard error,
// the record of the answers is opened, and the project name is typed ahead into the name box, so
// that the run goes on exactly as if typed there. The record may be no file of the run: one of the
// fixed names or of the project given is a usage error before anything starts, one of the
// project typed in the dialog is refused as soon as the dialog has the name.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

const char usage[] =
    "Usage: geofit3 [--record FILE] [NAME]\n"
    "       geofit3 --help | --version\n";

const char description[] =
    "Least-squares adjustment of a three-dimensional local surveying network. The\n"
    "program is interactive: started in the directory of a project, it asks for the\n"
    "project name (NAME answers that question as if typed there), the definition of\n"
    "the reference frame, data snooping and added geometric constraints, on a\n"
    "terminal of at least 80 x 25 cells; when standard input and output are not a\n"
    "terminal it reads the answers line by line from standard input and prints every\n"
    "screen it waits on as plain text. It reads NAME.cor (approximate coordinates)\n"
    "and NAME.obn (observations), writes the report NAME.sl1 and, on request,\n"
    "NAME.st1 (final coordinates of the instrument stations), and keeps scratch files\n"
    "in the directory while it runs. Exit status: 0 normal end (also ESC in the BAD\n"
    "PROJECTNAME box), 1 an end through a failure message (a missing or refused file,\n"
    "singular normal equations, a directory that another run holds), end of input\n"
    "and a record that cannot be created or written, 2 a usage error (also a record\n"
    "that is a file of the run), 130 interrupted, 141 standard output closed by its\n"
    "reader.\n";

const char options[] =
    "Options:\n"
    "  -r, --record FILE  also write every answer given to FILE, one a line, so that\n"
    "                     geofit3 < FILE repeats the run\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n";

}  // namespace

std::optional<int> take_command_line(int argc, char* argv[]) {
  enum { record = 'r', help = 'h', version = 'V' };
  static const option long_options[] = {{"record", required_argument, nullptr, record},
                                        {"help", no_argument, nullptr, help},
                                        {"version", no_argument, nullptr, version},
                                        {nullptr, 0, nullptr, 0}};
  // The whole line is read before anything is answered, so that a wrong option is never passed
  // over.
  int asked = 0;
  const char* record_file = nullptr;
  optind = 0;  // a fresh scan, also when called again in one process
  for (int option; (option = getopt_long(argc, argv, "r:hV", long_options, nullptr)) != -1;) {
    if (option == record) {
      record_file = optarg;
    } else if (option == help || option == version) {
      if (!asked) asked = option;
    } else {
      std::fputs(usage, stderr);  // getopt_long has named the option on standard error
      return 2;
    }
  }
  if (argc - optind > 1) {
    std::fprintf(stderr, "geofit3: one project name only\n%s", usage);
    return 2;
  }
  if (asked == help) std::printf("%s\n%s\n%s", usage, description, options);
  if (asked == version) std::printf("geofit3 %s\n", GEOFIT3_VERSION);
  if (asked) return 0;
  const std::string project = optind < argc ? argv[optind] : "";
  if (record_file && !con::record_answers(record_file)) {
    std::fprintf(stderr, "geofit3: the record %s cannot be created: %s\n", record_file, std::strerror(errno));
    return 1;
  }
  // The name typed later, if none is given here, is checked when the dialog has it.
  if (const std::optional<std::string> clash = con::record_clash(run_file_names(project))) {
    con::drop_record();
    std::fprintf(stderr, "geofit3: the record %s would replace %s, a file of the run\n%s", record_file, clash->c_str(), usage);
    return 2;
  }
  if (!project.empty()) con::type_ahead(project);
  return std::nullopt;
}

std::optional<int> start_answer_record() {
  if (const std::optional<std::string> clash = con::record_clash(run_file_names(projectname))) {
    con::drop_record();
    int status = 2;
    std::vector<std::string> notes = {"the record would replace " + *clash + ", a file of the run"};
    try {
      show_message_box("The record of the answers would replace <" + *clash + ">, a file of this run");
    } catch (const con::RunEnd& end) {
      status = end.status;
    }
    return closing_sequence(status, notes);
  }
  con::start_record();
  return std::nullopt;
}

}  // namespace geofit
