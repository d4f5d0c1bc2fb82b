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
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "next/next.h"

namespace {

// Goes to standard error handling through usage_error and is printed by -h directly in front of
// help, which is why help starts with an empty line.
const char* const usage =
    "usage: geofit3-next [--solution K] [--tolerance MM] [--drop R]... [--force] NAME NEW\n"
    "       geofit3-next --auto [--robust] [OPTION]... NAME NEW\n"
    "       geofit3-next --help | --version\n";

// The figures in this text are typed by hand and do not follow the code: the defaults 0.1 mm, 10
// rounds, alpha 0.05 and 0.9 stand in AutoOptions, 5 % is the observations / 20 of next_command,
// and 2.5 and 0.1 are danish_c and danish_suspect. A change of one of these has to be made here
// too.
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
    "\n"
    "  -a, --auto          from field data to a clean result in one command: the linearisation\n"
    "                      iterated in-process with the datum and constraints of the report (the\n"
    "                      corrections of its last solution) until the largest coordinate change\n"
    "                      is below the tolerance; then data snooping one observation at a time:\n"
    "                      the observation of largest test value ti above the critical value\n"
    "                      (Sidak level of alpha 0.05 over the observations tested, Student's t\n"
    "                      with f - 1) is removed and the network iterated again, until no ti\n"
    "                      is above it (where the global test of the variance factor still\n"
    "                      rejects on the high side, it says so). An observation whose test\n"
    "                      correlates with another's above the separability is not removed: the\n"
    "                      group is named and it stops. An observation with a redundancy\n"
    "                      number below 0.01 is never removed, it is listed as uncontrolled.\n"
    "                      Writes NEW.cor\n"
    "                      (the converged coordinates), NEW.obn (the observations kept, in their\n"
    "                      order), NEW.sl1 (the report geofit3 writes for NEW with the report's\n"
    "                      datum and constraints and data snooping) and NEW.log (one line per\n"
    "                      round, the removed observations: measure them again)\n"
    "  -r, --robust        with --auto: first a reweighted adjustment (the Danish method, weights\n"
    "                      times exp(1 - (w/2.5)^2) where |w| = |v| / (sigma sqrt(r)) > 2.5);\n"
    "                      its suspects (weights below 0.1) are put back one at a time and removed\n"
    "                      only where their own test rejects; the result is the least-squares\n"
    "                      adjustment of the observations kept\n"
    "  -m, --max-rounds N  with --auto: rounds of one iteration at most (default 10)\n"
    "  -x, --max-drop N    with --auto: observations removed at most (default 5 % of them, at\n"
    "                      least 1)\n"
    "  -p, --separability RHO  with --auto: |rho| of two tests above which the data cannot tell\n"
    "                      the observations apart (default 0.9)\n"
    "  -i, --drop-inseparable  with --auto: remove the suspect of an inseparable group all the same\n"
    "  -k, --keep-obs R    with --auto: never remove observation R; may be given more than once\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version\n"
    "\n"
    "With --drop the observations after a dropped one are renumbered in NEW.obn; the first one\n"
    "renumbered is named. With --auto, --drop R leaves R out from the start (after an inseparable\n"
    "group, the user's choice), and the numbers of NEW.log are those of NAME.obn and of NEW.obn.\n"
    "\n"
    "Exit status: 0 done (converged or not; with --auto also when it stops at an inseparable group\n"
    "or at --max-drop, which NEW.log says); 1 --auto did not converge in --max-rounds rounds (only\n"
    "NEW.log written), or a file is missing or refused (the report is read\n"
    "strictly and a line that is not as the adjustment writes it, or whose figures the repeated\n"
    "adjustment does not give, is named), NEW exists without --force, or NEW cannot be written;\n"
    "nothing is written or changed then; 2 a usage error, also a file of NEW that is one of the\n"
    "three files read or the other file of NEW (the same file under any name: a link or another\n"
    "path to it), with or without --force; 130 interrupted while it repeats the adjustment (its\n"
    "temporary directory removed, nothing written).\n";

// Every message of the program begins with its name, however it was started.
const char* const program = "geofit3-next";

// Binds the program name and the usage text, and hands back the exit status, so that next_command
// can leave with a plain return usage_error(...).
int usage_error(const std::string& why) { return geofit::results::usage_error(program, usage, why); }

// A solution or observation number 1 ... 32767.
bool ordinal(const char* text, int& value) {
  // strtol sets errno on overflow but does not clear it on success, so it is zeroed first. The end
  // pointer tells "12x" (stops at the x) and an empty text (does not move) from a whole number.
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // Stored before the checks, so value is overwritten even when the text is refused; a caller may
  // use it only after true.
  value = static_cast<int>(v);
  return end != text && *end == '\0' && errno == 0 && v >= 1 && v <= 32767;
}

}  // namespace

namespace geofit::next {
namespace {

// After a --drop the observations behind the first one dropped move up: said with the first of
// them, so that the numbers of the old report are not taken for the new.
void renumbering(const results::Run& run, const std::string& next_name, const std::vector<int>& drop) {
  // The set sorts the numbers and merges repeated ones, both of which the count below relies on.
  // drop must not be empty, since the smallest element is dereferenced next; next_command calls
  // this only with at least one --drop.
  const std::set<int> dropped(drop.begin(), drop.end());
  const int observations = static_cast<int>(run.observations.size());
  // Starts behind the smallest number dropped and steps over the ones dropped in a row with it.
  // With 3, 4 and 7 dropped of 10, first goes from 4 to 5, the first observation kept that changes
  // its number.
  int first = *dropped.begin() + 1;
  while (first <= observations && dropped.count(first)) ++first;
  // Reached when the dropped numbers run without a gap to the end: 9 and 10 of 10 give first = 11.
  if (first > observations) {
    std::printf("%s: no observation is renumbered: none follows the ones left out\n", program);
    return;
  }
  // How many dropped numbers lie below first, and so how far it moves up. With 3, 4 and 7 dropped,
  // two lie below 5, and observation 5 becomes 3.
  const int lower = static_cast<int>(std::distance(dropped.begin(), dropped.lower_bound(first)));
  std::printf("%s: the observations after a left-out one are renumbered in %s.obn: %s's observation %d is %d there, and each later\n",
              program, next_name.c_str(), run.name.c_str(), first, first - lower);
}

// --auto: the rounds, then NEW written (all four files, or NEW.log alone where the iteration does
// not converge).
int auto_command(const results::Run& run, const std::string& next_name, const std::string& base,
                 const AutoOptions& options) {
  // Made once here and passed to auto_adjust for its rounds; the inner block ends the life of the
  // altered report as soon as the answers exist.
  std::string answers;
  {
    // A copy, because run is const and its own report must keep the snooping setting that was
    // read. front() needs a solution: next_command has already turned away a report with none, as
    // its solution number is at least 1.
    results::Report report = run.report;
    report.solutions.front().snooping = true;
    answers = engine::run_answers(report);
  }
  // The iteration starts from the corrections of the last solution, which is why next_command
  // refuses --solution together with --auto. They are at full precision by now, since
  // full_solution ran before this call.
  const AutoResult result =
      auto_adjust(run, run.report.solutions.back(), next_name, answers, options);
  const std::string log = auto_log(run, next_name, options, result);
  // Entry 0 is NAME's own report and not an adjustment made here, so 11 entries are told as 10
  // rounds.
  const int rounds = static_cast<int>(result.rounds.size()) - 1;
  // Without convergence there are no texts for the other three files, so only the log is written,
  // and the status is 1 even when that write succeeds.
  if (!result.converged) {
    if (!results::write_output({{base + ".log", log}}, program)) return 1;
    std::fprintf(stderr, "%s: %s; wrote %s.log only\n", program, result.end.c_str(), next_name.c_str());
    return 1;
  }
  // The four files go into one call, so that they are handled as one set; a failure returns before
  // any message claims that they were written.
  if (!results::write_output({{base + ".cor", result.cor},
                              {base + ".obn", result.obn},
                              {base + ".sl1", result.report},
                              {base + ".log", log}},
                             program))
    return 1;
  std::printf("%s: %d rounds, %zu observation%s removed", program, rounds, result.removed.size(),
              result.removed.size() == 1 ? "" : "s");
  // The first number opens the parenthesis and later ones bring a comma, as in "2 observations
  // removed (NAME.obn 4, 17)"; the next printf closes it only if something was removed. The
  // temporary string behind c_str() lives until its printf has returned.
  for (size_t t = 0; t < result.removed.size(); ++t)
    std::printf("%s%d", t ? ", " : (" (" + run.name + ".obn ").c_str(), result.removed[t].number);
  std::printf("%s\n%s: %s\n", result.removed.empty() ? "" : ")", program, result.end.c_str());
  std::printf("%s: wrote %s.cor, %s.obn, %s.sl1 and %s.log\n", program, next_name.c_str(), next_name.c_str(),
              next_name.c_str(), next_name.c_str());
  // Also the status when the iteration converged but the removal of observations stopped early;
  // the sentence in result.end is what tells the user.
  return 0;
}

}  // namespace


// Works from cheap checks to costly ones: the options, the two names and clashes of the files,
// then the run and the numbers that depend on it, then existing files of NEW, and only then the
// repeated adjustment. Both modes part after that, and each makes all its texts before it writes,
// so a refusal on the way leaves the disk as it was.
int next_command(int argc, char** argv) {
  // Each long name returns the letter of its short form, so one switch serves both. A new option
  // needs its row here, its letter in the string given to getopt_long (with a colon if it takes a
  // value) and a case; the row of zeros ends the table for getopt_long.
  static const option long_options[] = {{"solution", required_argument, nullptr, 's'},
                                        {"tolerance", required_argument, nullptr, 't'},
                                        {"drop", required_argument, nullptr, 'd'},
                                        {"force", no_argument, nullptr, 'f'},
                                        {"auto", no_argument, nullptr, 'a'},
                                        {"robust", no_argument, nullptr, 'r'},
                                        {"max-rounds", required_argument, nullptr, 'm'},
                                        {"max-drop", required_argument, nullptr, 'x'},
                                        {"separability", required_argument, nullptr, 'p'},
                                        {"drop-inseparable", no_argument, nullptr, 'i'},
                                        {"keep-obs", required_argument, nullptr, 'k'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  int solution_number = 1;
  double tolerance = 0.1;  // mm
  bool force = false;
  std::vector<int> drop;
  // The two _given flags record what the values cannot show: a typed --solution 1 looks like the
  // default, and the default of --max-drop depends on the number of observations, known only after
  // the run is read.
  bool automatic = false, solution_given = false, max_drop_given = false;
  // Filled with string literals, so the pointers stay valid. The options are only noted here
  // because --auto may come after them on the command line.
  std::vector<const char*> auto_only;  // the options that need --auto, as given
  AutoOptions automation;
  // Silences getopt's own messages; the cases ':' and default word them instead, with the
  // program's name in front.
  opterr = 0;
  optind = 0;  // getopt starts afresh, also on a second call in one process
  // The colon that opens the option string makes getopt_long return ':' for a missing value, apart
  // from the '?' of an unknown option, which falls to default.
  for (int c; (c = getopt_long(argc, argv, ":s:t:d:farm:x:p:ik:hV", long_options, nullptr)) != -1;) {
    switch (c) {
      case 's':
        if (!ordinal(optarg, solution_number)) return usage_error("--solution needs a solution number K >= 1");
        solution_given = true;
        break;
      case 't': {
        char* end = nullptr;
        tolerance = std::strtod(optarg, &end);
        // Written as !(tolerance > 0) so that "nan", which strtod accepts, is refused: a
        // comparison with NaN is false, and tolerance <= 0 would let it through. isfinite turns
        // away "inf" and values too large for a double.
        if (end == optarg || *end != '\0' || !(tolerance > 0) || !std::isfinite(tolerance))
          return usage_error("--tolerance needs a length in mm > 0");
        break;
      }
      case 'd': {
        int r = 0;
        if (!ordinal(optarg, r)) return usage_error("--drop needs an observation number R >= 1");
        // Kept in the order typed, repeats included, for the message at the end; where numbers are
        // counted or removed, a set is made of them.
        drop.push_back(r);
        break;
      }
      case 'f': force = true; break;
      case 'a': automatic = true; break;
      case 'r':
        automation.robust = true;
        auto_only.push_back("--robust");
        break;
      case 'm':
        if (!ordinal(optarg, automation.max_rounds)) return usage_error("--max-rounds needs a number N >= 1");
        auto_only.push_back("--max-rounds");
        break;
      case 'x':
        if (!ordinal(optarg, automation.max_drop)) return usage_error("--max-drop needs a number N >= 1");
        max_drop_given = true;
        auto_only.push_back("--max-drop");
        break;
      case 'p': {
        char* end = nullptr;
        automation.separability = std::strtod(optarg, &end);
        // Both ends are excluded, and NaN fails the comparison as well.
        if (end == optarg || *end != '\0' || !(automation.separability > 0 && automation.separability < 1))
          return usage_error("--separability needs a correlation RHO between 0 and 1");
        auto_only.push_back("--separability");
        break;
      }
      case 'i':
        automation.drop_inseparable = true;
        auto_only.push_back("--drop-inseparable");
        break;
      case 'k': {
        int r = 0;
        if (!ordinal(optarg, r)) return usage_error("--keep-obs needs an observation number R >= 1");
        automation.keep.insert(r);
        auto_only.push_back("--keep-obs");
        break;
      }
      // Help and version return at once, without asking for NAME and NEW; an error in an option
      // before them has already ended the run.
      case 'h': std::printf("%s%s", usage, help); return 0;
      case 'V': std::printf("%s %s\n", program, GEOFIT3_VERSION); return 0;
      // A value can only be missing at the end of the command line, and getopt has by then moved
      // optind past the option, so the word before optind is the one to name.
      case ':': return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
      default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  // GNU getopt moves the words that are no options behind the others, so the names are looked for
  // at optind and options may also follow them.
  if (argc - optind != 2) return usage_error("NAME and NEW expected");
  // Can be judged only after the whole command line is read; the first such option is the one
  // named.
  if (!automatic && !auto_only.empty()) return usage_error(std::string(auto_only.front()) + " needs --auto");
  if (automatic && solution_given)
    return usage_error("--solution and --auto: --auto takes the corrections of the report's last solution");
  // NAME may carry a directory; NEW is a project name and is written beside it.
  const auto [dir, name] = results::project_path(argv[optind]);
  const std::string next_name = argv[optind + 1];
  if (name.empty()) return usage_error("no project NAME");
  // No separators are allowed because NEW is joined to the directory of NAME below; a path here
  // would lead elsewhere.
  if (next_name.empty() || next_name.size() > 8 || next_name.find_first_of("/\\") != std::string::npos)
    return usage_error("NEW must be a project name of 1 to 8 characters");
  // Compares the names only; the same file reached by a link or another path is left to
  // output_clash.
  if (next_name == name) return usage_error("NEW must not be NAME: the run's own files are never changed");
  const std::string base = results::in_dir(dir, next_name);
  // The files of NEW in this mode. The clash test and the test for existing files both run over
  // this list, so it must agree with what the write_output calls write, here and in auto_command.
  std::vector<std::string> extensions = {".cor", ".obn"};
  if (automatic) extensions.insert(extensions.end(), {".sl1", ".log"});
  std::vector<std::string> outputs;
  for (const std::string& ext : extensions) outputs.push_back(base + ext);
  // Comes before the run is read and does not look at force: --force permits overwriting old files
  // of NEW, not the files being read.
  if (const std::string clash = results::output_clash(dir, name, outputs); !clash.empty()) return usage_error(clash);
  try {
    // Not const, because full_solution later replaces its corrections.
    results::Run run = results::read_run(dir, name);
    // A reference into run, not a copy, so that the solution taken from it further down shows the
    // corrections at full precision.
    const auto& solutions = run.report.solutions;
    // Also guards the index solution_number - 1 below, and a report without solutions, since even
    // the default 1 exceeds 0.
    if (solution_number > static_cast<int>(solutions.size()))
      return usage_error("the report has solution" + std::string(solutions.size() > 1 ? "s 1 ... " : " ") +
                         std::to_string(solutions.size()) + " only");
    const int observations = static_cast<int>(run.observations.size());
    // The sets run upwards, so the number named is the smallest one beyond the last observation.
    // Without --auto the set of --keep-obs is empty here, because the option was refused above.
    for (const auto& [option, numbers] : {std::pair<const char*, std::set<int>>{"--drop", {drop.begin(), drop.end()}},
                                          {"--keep-obs", automation.keep}})
      for (int r : numbers)
        if (r > observations)
          return usage_error(std::string(option) + " " + std::to_string(r) + ": the report has observations 1 ... " +
                             std::to_string(observations));
    for (const std::string& ext : extensions) {
      // A path that cannot be looked up (a loop of symlinks) is left to the write, which says why.
      std::error_code unknown;
      // Asked before the adjustment is repeated, so that the user does not wait for a result that
      // may not be written.
      if (!force && std::filesystem::exists(base + ext, unknown)) {
        std::fprintf(stderr, "%s: %s%s exists; --force overwrites it\n", program, next_name.c_str(), ext.c_str());
        return 1;
      }
    }
    // The report's corrections are rounded to 0.1 mm, which is the default tolerance: the ones of
    // the repeated adjustment take their places.
    engine::full_solution(run, {});
    if (automatic) {
      // Tolerance and dropped observations belong to both modes; they are collected in locals and
      // handed to the automatic one here.
      automation.tolerance_mm = tolerance;
      automation.drop.insert(drop.begin(), drop.end());
      // Integer division gives 5 % rounded down: 130 observations allow 6 removals, and 19 would
      // allow 0, which max raises to 1.
      if (!max_drop_given) automation.max_drop = std::max(1, observations / 20);
      return auto_command(run, next_name, base, automation);
    }
    const results::Solution& solution = solutions[solution_number - 1];
    // Metres: the default tolerance of 0.1 mm gives 5 decimals (0.01 mm), and 5 mm gives the
    // minimum of 4. The message below prints centimetres with two decimals fewer, so that it shows
    // the same last digit as NEW.cor.
    const int decimals = coordinate_decimals(tolerance);
    // Everything is made before anything is written.
    const std::string cor = next_coordinates(run, solution, decimals);
    const std::string obn = next_observations(run, drop);
    if (!results::write_output({{base + ".cor", cor}, {base + ".obn", obn}}, program)) return 1;
    const LargestCorrection largest = largest_correction(solution);
    static const char* const axis[3] = {"dX", "dY", "dZ"};
    // Times 10 turns cm into mm. The unrounded correction is compared, and one equal to the
    // tolerance is not below it. When every coordinate is fixed, cm is 0 and the run counts as
    // converged.
    const bool below = std::fabs(largest.cm) * 10 < tolerance;
    if (largest.code == 0)
      std::printf("%s: %s solution %d: every coordinate is fixed\n", program, name.c_str(), solution_number);
    else
      std::printf("%s: %s solution %d: largest correction %s cm (%s of station %d), %s the tolerance %g mm\n", program,
                  name.c_str(), solution_number, results::fixed(largest.cm, decimals - 2).c_str(), axis[largest.axis],
                  largest.code, below ? "below" : "not below", tolerance);
    // The set keeps a number given twice from being subtracted twice: --drop 4 --drop 4 lowers the
    // count by one.
    std::printf("%s: wrote %s.cor (%zu stations) and %s.obn (%zu observations", program, next_name.c_str(),
                run.coordinates.size(), next_name.c_str(),
                run.observations.size() - std::set<int>(drop.begin(), drop.end()).size());
    for (size_t t = 0; t < drop.size(); ++t) std::printf("%s%d", t ? ", " : "; left out: ", drop[t]);
    std::printf(")\n");
    // The test is needed, as renumbering reads the smallest dropped number without checking that
    // there is one.
    if (!drop.empty()) renumbering(run, next_name, drop);
    std::printf("%s: %s\n", program,
                below ? "converged: the corrections are below the tolerance"
                      : "run geofit3 on the new project, then geofit3-next again");
  } catch (const results::Refused& refused) {
    // A Refused thrown anywhere in the block ends here as one line and status 1; exceptions of
    // other types pass on to the caller.
    std::fprintf(stderr, "%s: %s\n", program, refused.what());
    return 1;
  }
  // The status says that the files were written, not that the corrections converged; a script has
  // to read the last line printed to know whether to go on.
  return 0;
}

}  // namespace geofit::next
