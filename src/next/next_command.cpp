// next_command: geofit3-next's command line and run, the next linearisation of a finished run.
// Writes the project NEW: NEW.cor holds the coordinates of NAME.cor plus the corrections of one
// solution of the report NAME.sl1 at full precision (the adjustment repeated and held against the
// report), NEW.obn a copy of NAME.obn, less the observations dropped; prints the largest
// correction and whether it is below the tolerance. The files of NAME are never changed.
#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "next/next.h"

namespace {

const char* const usage =
    "usage: geofit3-next [--solution K] [--tolerance MM] [--drop R]... [--force] NAME NEW\n"
    "       geofit3-next --help | --version\n";

const char* const help =
    "\n"
    "Takes the next linearisation of a finished GEOFIT3 run. Run it in the project directory\n"
    "after geofit3: it reads NAME.cor, NAME.obn and the report NAME.sl1, which it never changes,\n"
    "and writes the project NEW: NEW.cor with the coordinates of NAME.cor plus the corrections of\n"
    "the first solution of the report (or of solution K), in the order and layout of NAME.cor, and\n"
    "NEW.obn, a copy of NAME.obn. The corrections are taken at full precision: the adjustment is\n"
    "repeated as the report states it and must give every figure the report prints. NEW.cor holds\n"
    "the coordinates to a tenth of the tolerance or finer (0.01 mm at the default). It prints the\n"
    "largest coordinate correction at those digits and whether it is below the tolerance: run\n"
    "geofit3 on NEW, then geofit3-next again, until it is, in a fixed datum or a free network.\n"
    "Both files are first written as drafts beside them, which take their places only when both\n"
    "are complete; a line on standard output names them (\"geofit3-next: wrote NEW.cor ...\").\n"
    "\n"
    "  -s, --solution K    take the corrections of solution K of the report (default 1)\n"
    "  -t, --tolerance MM  the tolerance of the largest correction in mm (default 0.1)\n"
    "  -d, --drop R        leave observation R (the report's a/a number) out of NEW.obn;\n"
    "                      may be given more than once\n"
    "  -f, --force         overwrite existing files of NEW\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version\n"
    "\n"
    "Exit status: 0 done (converged or not); 1 a file is missing or refused (the report is read\n"
    "strictly and a line that is not as the adjustment writes it, or whose figures the repeated\n"
    "adjustment does not give, is named), NEW exists without --force, or NEW cannot be written;\n"
    "nothing is written or changed then; 2 a usage error, also a file of NEW that is one of the\n"
    "three files read or the other file of NEW (the same file under any name: a link or another\n"
    "path to it), with or without --force; 130 interrupted while it repeats the adjustment (its\n"
    "temporary directory removed, nothing written).\n";

// Every message of the program begins with its name, however it was started.
const char* const program = "geofit3-next";

int usage_error(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::fputs(usage, stderr);
  return 2;
}

// The decimals of the coordinates of NEW.cor, in m (the correction printed has two fewer, in cm):
// at least four, the 0.1 mm of the report's corrections, and enough that their rounding stays
// within a tenth of the tolerance; else, in a free network, whose inner constraints move with
// every rounding of the approximate coordinates, the next corrections need not ever fall below
// it. At most nine, a nanometre.
int coordinate_decimals(double tolerance_mm) {
  int d = 4;
  while (d < 9 && std::pow(10.0, 3 - d) > tolerance_mm / 10 * (1 + 1e-9)) ++d;
  return d;
}

// A solution or observation number 1 ... 32767.
bool ordinal(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  value = static_cast<int>(v);
  return end != text && *end == '\0' && errno == 0 && v >= 1 && v <= 32767;
}

}  // namespace

namespace geofit::next {

int next_command(int argc, char** argv) {
  static const option long_options[] = {{"solution", required_argument, nullptr, 's'},
                                        {"tolerance", required_argument, nullptr, 't'},
                                        {"drop", required_argument, nullptr, 'd'},
                                        {"force", no_argument, nullptr, 'f'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  int solution_number = 1;
  double tolerance = 0.1;  // mm
  bool force = false;
  std::vector<int> drop;
  opterr = 0;
  optind = 0;  // getopt starts afresh, also on a second call in one process
  for (int c; (c = getopt_long(argc, argv, ":s:t:d:fhV", long_options, nullptr)) != -1;) {
    switch (c) {
      case 's':
        if (!ordinal(optarg, solution_number)) return usage_error("--solution needs a solution number K >= 1");
        break;
      case 't': {
        char* end = nullptr;
        tolerance = std::strtod(optarg, &end);
        if (end == optarg || *end != '\0' || !(tolerance > 0) || !std::isfinite(tolerance))
          return usage_error("--tolerance needs a length in mm > 0");
        break;
      }
      case 'd': {
        int r = 0;
        if (!ordinal(optarg, r)) return usage_error("--drop needs an observation number R >= 1");
        drop.push_back(r);
        break;
      }
      case 'f': force = true; break;
      case 'h': std::printf("%s%s", usage, help); return 0;
      case 'V': std::printf("%s %s\n", program, GEOFIT3_VERSION); return 0;
      case ':': return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
      default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  if (argc - optind != 2) return usage_error("NAME and NEW expected");
  // NAME may carry a directory; NEW is a project name and is written beside it.
  const auto [dir, name] = results::project_path(argv[optind]);
  const std::string next_name = argv[optind + 1];
  if (name.empty()) return usage_error("no project NAME");
  if (next_name.empty() || next_name.size() > 8 || next_name.find_first_of("/\\") != std::string::npos)
    return usage_error("NEW must be a project name of 1 to 8 characters");
  if (next_name == name) return usage_error("NEW must not be NAME: the run's own files are never changed");
  const std::string base = results::in_dir(dir, next_name);
  if (const std::string clash = results::output_clash(dir, name, {base + ".cor", base + ".obn"}); !clash.empty())
    return usage_error(clash);
  try {
    results::Run run = results::read_run(dir, name);
    const auto& solutions = run.report.solutions;
    if (solution_number > static_cast<int>(solutions.size()))
      return usage_error("the report has solution" + std::string(solutions.size() > 1 ? "s 1 ... " : " ") +
                         std::to_string(solutions.size()) + " only");
    for (int r : drop)
      if (r > static_cast<int>(run.observations.size()))
        return usage_error("--drop " + std::to_string(r) + ": the report has observations 1 ... " +
                           std::to_string(run.observations.size()));
    for (const char* ext : {".cor", ".obn"}) {
      // A path that cannot be looked up (a loop of symlinks) is left to the write, which says why.
      std::error_code unknown;
      if (!force && std::filesystem::exists(base + ext, unknown)) {
        std::fprintf(stderr, "%s: %s%s exists; --force overwrites it\n", program, next_name.c_str(), ext);
        return 1;
      }
    }
    // The report's corrections are rounded to 0.1 mm, which is the default tolerance: the ones of
    // the repeated adjustment take their places.
    engine::full_solution(run, {});
    const results::Solution& solution = solutions[solution_number - 1];
    const int decimals = coordinate_decimals(tolerance);
    // Everything is made before anything is written.
    const std::string cor = next_coordinates(run, solution, decimals);
    const std::string obn = next_observations(run, drop);
    if (!results::write_output({{base + ".cor", cor}, {base + ".obn", obn}}, program)) return 1;
    const LargestCorrection largest = largest_correction(solution);
    static const char* const axis[3] = {"dX", "dY", "dZ"};
    const bool below = std::fabs(largest.cm) * 10 < tolerance;
    if (largest.code == 0)
      std::printf("%s: %s solution %d: every coordinate is fixed\n", program, name.c_str(), solution_number);
    else
      std::printf("%s: %s solution %d: largest correction %s cm (%s of station %d), %s the tolerance %g mm\n", program,
                  name.c_str(), solution_number, results::fixed(largest.cm, decimals - 2).c_str(), axis[largest.axis],
                  largest.code, below ? "below" : "not below", tolerance);
    std::printf("%s: wrote %s.cor (%zu stations) and %s.obn (%zu observations", program, next_name.c_str(),
                run.coordinates.size(), next_name.c_str(),
                run.observations.size() - std::set<int>(drop.begin(), drop.end()).size());
    for (size_t t = 0; t < drop.size(); ++t) std::printf("%s%d", t ? ", " : "; left out: ", drop[t]);
    std::printf(")\n%s: %s\n", program,
                below ? "converged: the corrections are below the tolerance"
                      : "run geofit3 on the new project, then geofit3-next again");
  } catch (const results::Refused& refused) {
    std::fprintf(stderr, "%s: %s\n", program, refused.what());
    return 1;
  }
  return 0;
}

}  // namespace geofit::next
