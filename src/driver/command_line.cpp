// Command line (take_command_line).
//
// The command line of geofit3: --help (-h) and --version (-V) are answered on standard output,
// anything else that is not a project name is a usage error on standard error, and the project
// name is typed ahead into the name box, so that the run goes on exactly as if typed there.
#include <getopt.h>

#include <cstdio>

#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

const char usage[] =
    "Usage: geofit3 [NAME]\n"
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
    "in the directory while it runs. Exit status: 0 normal end (also ESC at the name\n"
    "box), 1 an end through a failure message (a missing or refused file, singular\n"
    "normal equations, a directory that another run holds) and end of input, 2 a\n"
    "usage error, 130 interrupted.\n";

const char options[] =
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n";

}  // namespace

std::optional<int> take_command_line(int argc, char* argv[]) {
  enum { help = 'h', version = 'V' };
  static const option long_options[] = {{"help", no_argument, nullptr, help},
                                        {"version", no_argument, nullptr, version},
                                        {nullptr, 0, nullptr, 0}};
  // The whole line is read before anything is answered, so that a wrong option is never passed
  // over.
  int asked = 0;
  optind = 0;  // a fresh scan, also when called again in one process
  for (int option; (option = getopt_long(argc, argv, "hV", long_options, nullptr)) != -1;) {
    if (option != help && option != version) {
      std::fputs(usage, stderr);  // getopt_long has named the option on standard error
      return 2;
    }
    if (!asked) asked = option;
  }
  if (argc - optind > 1) {
    std::fprintf(stderr, "geofit3: one project name only\n%s", usage);
    return 2;
  }
  if (asked == help) std::printf("%s\n%s\n%s", usage, description, options);
  if (asked == version) std::printf("geofit3 %s\n", GEOFIT3_VERSION);
  if (asked) return 0;
  if (optind < argc) con::type_ahead(argv[optind]);
  return std::nullopt;
}

}  // namespace geofit
