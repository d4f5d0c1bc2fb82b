// view_command: geofit3-view's command line and run. Reads NAME.cor, NAME.obn and the report
// NAME.sl1 and writes NAME.html (and on request NAME.json, NAME.csv and the exports through GDAL);
// it never changes the files of the run.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "view/view.h"

namespace {

// Runs the command line from options to finished files in stages: parse, check the combination of
// options, settle the output names, read the run, repeat the adjustment, analyse, render, write.
// Faults in the arguments leave through usage_error before the run is read. Later refusals arrive
// as results::Refused and end with status 1. Output contents are built in memory first, so a
// refusal while rendering leaves the existing files as they were.
const char* const usage =
    "usage: geofit3-view [--json] [--csv] [--confidence P] [--alpha A] [-o FILE] NAME\n"
    "       geofit3-view [--alpha0 A] [--power B] [--weak R] [--pairs all|FILE] [--tolerance T] ... NAME\n"
    "       geofit3-view [--export FILE.dxf|FILE.gpkg|FILE.geojson]... [--crs EPSG:N] ... NAME\n"
    "       geofit3-view --help | --version\n";

// Printed straight after `usage`, hence the leading blank line. The defaults quoted here (0.05,
// 0.80, 0.3) and the limit 0.01 repeat the initial values in Options and uncontrolled_below, so a
// change there has to be made in this text too.
const char* const help =
    "\n"
    "Draws the network of a finished GEOFIT3 run. Run it in the project directory after geofit3:\n"
    "it reads NAME.cor, NAME.obn and the report NAME.sl1, which it never changes, repeats the\n"
    "adjustment (in a temporary directory) and refuses a report that the repetition does not give\n"
    "at every printed digit, and writes\n"
    "NAME.html, one self-contained page: for every solution of the report (the first adjustment\n"
    "and each constraint solution) a plan of the stations, observations and error ellipses, with\n"
    "the a-posteriori statistics, the global test of the variance factor, the critical value of\n"
    "data snooping and the F test of the constraints, each with its p-value; the reliability of\n"
    "every observation (redundancy number, w, MDB, the largest displacement an error of one MDB\n"
    "would cause), the variance factor of each type of observation, and the relative precision of\n"
    "pairs of stations.\n"
    "\n"
    "  -o, --output FILE   write the page to FILE instead of NAME.html\n"
    "      --json          also write NAME.json, every solution in machine-readable form\n"
    "      --csv           also write NAME.csv, the stations of the first solution, and\n"
    "                      NAME-observations.csv, its observations with their reliability\n"
    "      --confidence P  draw confidence ellipses of probability P (0 < P < 1) instead of\n"
    "                      standard ellipses\n"
    "      --alpha A       level of the tests (0 < A < 1), default 0.05\n"
    "      --alpha0 A      level of one observation's test for its minimal detectable bias\n"
    "                      (MDB), default the level of data snooping (Sidak: 1-(1-alpha)^(1/n))\n"
    "      --power B       power of that test at the MDB (0 < B < 1), default 0.80\n"
    "      --weak R        redundancy number below which an observation is weakly controlled\n"
    "                      (0 < R < 1), default 0.3; below 0.01 it is uncontrolled\n"
    "      --pairs all     the relative precision of every pair of stations, not only of those\n"
    "                      an observation joins\n"
    "      --pairs FILE    ... of the pairs FILE lists, one \"FROM TO\" a line (station codes)\n"
    "      --tolerance T   test the relative precision of the pairs against T, A mm + B ppm of\n"
    "                      their horizontal distance (\"20mm+50ppm\", \"5mm\"), at the\n"
    "                      probability of --confidence, else 0.95\n"
    "      --export FILE   also write FILE through GDAL, its format from its extension\n"
    "                      (repeatable): .dxf a drawing for CAD programs (layers STATIONS,\n"
    "                      STATIONS_FIXED, OBSERVATIONS_<TYPE>, ELLIPSES, ELLIPSES_X<M>,\n"
    "                      RELATIVE, RELATIVE_X<M>, SUSPECT), .gpkg a GeoPackage (tables\n"
    "                      stations, observations, pairs, ellipses, ellipses_magnified, each\n"
    "                      with the solution's number), .geojson GeoJSON (needs --crs)\n"
    "      --crs EPSG:N    the coordinates are easting and northing in the projected system\n"
    "                      EPSG:N (in metres): GeoJSON gets longitude and latitude, the\n"
    "                      GeoPackage that system instead of the local frame\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version\n"
    "\n"
    "Every output is first written to a draft beside it; the drafts take the places of the\n"
    "outputs only when all are complete, and one line on standard output names the files\n"
    "written (\"geofit3-view: wrote NAME.html, NAME.json\").\n"
    "\n"
    "Exit status: 0 done; 1 a file is missing or refused (the report is read strictly and a\n"
    "line that is not as the adjustment writes it is named), or an output cannot be written;\n"
    "no output is written or changed then; 2 a usage error, also an output that is one of the\n"
    "three files read, the final coordinate file NAME.st1 or another output (the same file under\n"
    "any name: a link or another path to it), an export of an unknown extension, a GeoJSON\n"
    "export without --crs, or a --crs that is not a projected system in metres; 130\n"
    "interrupted while it repeats the adjustment (its temporary directory removed, nothing\n"
    "written).\n";

// Every message of the program begins with its name, however it was started.
const char* const program = "geofit3-view";

// Hands back the exit status, so view_command can report a fault and leave in one return
// statement.
int usage_error(const std::string& why) { return geofit::results::usage_error(program, usage, why); }

}  // namespace

namespace geofit::view {

int view_command(int argc, char** argv) {
  // The last field is the code getopt_long returns, and it needs either a row in `levels` or a
  // case in the switch; otherwise the option is reported as unknown. Only o, h and V are also
  // short options, because only they appear in the short option string. The row of zeros ends the
  // table.
  static const option long_options[] = {{"output", required_argument, nullptr, 'o'},
                                        {"json", no_argument, nullptr, 'j'},
                                        {"csv", no_argument, nullptr, 'c'},
                                        {"confidence", required_argument, nullptr, 'p'},
                                        {"alpha", required_argument, nullptr, 'a'},
                                        {"alpha0", required_argument, nullptr, '0'},
                                        {"power", required_argument, nullptr, 'b'},
                                        {"weak", required_argument, nullptr, 'w'},
                                        {"pairs", required_argument, nullptr, 'P'},
                                        {"tolerance", required_argument, nullptr, 't'},
                                        {"export", required_argument, nullptr, 'x'},
                                        {"crs", required_argument, nullptr, 'C'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  // The initial values stand for options not given: 0 for confidence and alpha0, a negative
  // tolerance_mm for no tolerance. The option parsers accept none of these, so a user's value
  // cannot be mistaken for an absent one.
  Options options;
  std::string output, pairs;
  std::vector<std::string> exports;
  int epsg = 0;  // --crs, 0 without it
  bool json = false, csv = false;
  // Silences getopt's own messages; the ':' and default cases below report the faults under the
  // program's name instead.
  opterr = 0;
  optind = 0;  // getopt starts afresh, also on a second call in one process
  // The options whose value is a number strictly between 0 and 1, and the message of a bad one.
  struct Level {
    int code;
    double Options::*field;
    const char* fault;
  };
  // Ties an option code to the member it sets, so one branch of the loop serves all five. With
  // --alpha 0.01 the code 'a' finds the second row and 0.01 goes into options.alpha.
  static const Level levels[] = {{'p', &Options::confidence, "--confidence needs a probability 0 < P < 1"},
                                 {'a', &Options::alpha, "--alpha needs a level 0 < A < 1"},
                                 {'0', &Options::alpha0, "--alpha0 needs a level 0 < A < 1"},
                                 {'b', &Options::power, "--power needs a probability 0 < B < 1"},
                                 {'w', &Options::weak, "--weak needs a redundancy number 0 < R < 1"}};
  // The leading colon in the short option string makes getopt return ':' for a missing value,
  // which sets it apart from an unknown option.
  for (int c; (c = getopt_long(argc, argv, ":o:hV", long_options, nullptr)) != -1;) {
    const Level* level = std::find_if(std::begin(levels), std::end(levels), [c](const Level& l) { return l.code == c; });
    if (level != std::end(levels)) {
      if (!probability_option(optarg, options.*level->field)) return usage_error(level->fault);
      continue;
    }
    switch (c) {
      case 'o': output = optarg; break;
      case 'j': json = true; break;
      case 'c': csv = true; break;
      case 'P': pairs = optarg; break;
      case 't':
        if (!tolerance_option(optarg, options.tolerance_mm, options.tolerance_ppm))
          return usage_error("--tolerance needs A mm + B ppm, as 20mm+50ppm, 5mm or 50ppm");
        break;
      case 'x':
        if (export_format(optarg) == ExportFormat::none)
          return usage_error(std::string("--export ") + optarg + ": the format is told by the extension .dxf, .gpkg or .geojson");
        // Exports add up, while a repeated -o or --pairs replaces the earlier value. Only the name
        // is kept; the format is told from it again when needed.
        exports.push_back(optarg);
        break;
      case 'C':
        // An empty string means success, with the code left in `epsg`.
        if (const std::string fault = crs_option(optarg, epsg); !fault.empty()) return usage_error(fault);
        break;
      // Leaves at once, so no NAME is needed and later arguments are not looked at; a bad option
      // before it is still a usage error.
      case 'h': std::printf("%s%s", usage, help); return 0;
      case 'V': std::printf("%s %s\n", program, GEOFIT3_VERSION); return 0;
      // getopt has already stepped past the option, so the argument before optind is the one that
      // lacks its value.
      case ':': return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
      default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  // Checked after the loop because --crs may follow --export on the command line.
  for (const std::string& file : exports)
    if (export_format(file) == ExportFormat::geojson && epsg == 0)
      return usage_error("--export " + file +
                         ": GeoJSON holds longitude and latitude (RFC 7946): name the projected system of the "
                         "coordinates with --crs EPSG:N");
  if (epsg != 0 && exports.empty()) return usage_error("--crs is for --export only");
  // After the loop optind points at the first argument that is no option, so the difference counts
  // the names given: exactly one is wanted.
  if (argc - optind != 1) return usage_error(argc - optind == 0 ? "no project NAME" : "more than one NAME");
  // NAME may carry a directory; the outputs go beside the run's files.
  const auto [dir, name] = results::project_path(argv[optind]);
  if (name.empty()) return usage_error("no project NAME");
  const std::string base = results::in_dir(dir, name);
  // The page is always the first entry, which outputs[0] relies on below. A name given with -o or
  // --export is used as typed, not placed in the run's directory.
  std::vector<std::string> outputs{output.empty() ? base + ".html" : output};
  if (json) outputs.push_back(base + ".json");
  if (csv) outputs.push_back(base + ".csv");
  if (csv) outputs.push_back(base + "-observations.csv");
  outputs.insert(outputs.end(), exports.begin(), exports.end());
  // Done before the run is read, so a clash costs no adjustment and counts as a usage error rather
  // than a refusal.
  if (const std::string clash = results::output_clash(dir, name, outputs); !clash.empty()) return usage_error(clash);
  try {
    results::Run run = results::read_run(dir, name);
    // The word `all` is taken before any file name, so a list in a file called all has to be given
    // as ./all. The pairs are settled first because the full solution takes them as input.
    const engine::Pairs wanted = pairs.empty() ? joined_pairs(run) : pairs == "all" ? every_pair(run) : read_pairs(pairs, run);
    const std::vector<engine::SolutionFigures> figures = engine::full_solution(run, wanted);
    // The analysis holds pointers to the run and its solutions, so `run` has to stay alive and
    // unchanged until the last output is rendered.
    const Analysis analysis = analyse(run, figures, options);
    // Everything is made before anything is written.
    std::vector<results::Output> files{{outputs[0], html_page(analysis)}};
    // These names have to stay the same as those put into `outputs` above, since the clash check
    // saw only that list.
    if (json) files.push_back({base + ".json", json_results(analysis)});
    if (csv) files.push_back({base + ".csv", csv_results(analysis)});
    if (csv) files.push_back({base + "-observations.csv", csv_observations(analysis)});
    // An export can still be refused here, which is why it comes before the writing.
    for (const std::string& file : exports) files.push_back({file, gis_export(analysis, export_format(file), epsg)});
    if (!results::write_and_name(files, program)) return 1;
  } catch (const results::Refused& refused) {
    std::fprintf(stderr, "%s: %s\n", program, refused.what());
    return 1;
  }
  return 0;
}

}  // namespace geofit::view
