// design_command: geofit3-design's command line and run. Reads the planned project NAME.cor and
// NAME.obn (and a list of candidate observations), analyses the plan with the program's own
// adjustment and writes NAME-design.html (NAME-design.json on request, the chosen plan as a new
// project with -o); it never changes the files it reads.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "design/design.h"

namespace {

// Goes out in two ways: `usage_error` receives it with each command-line complaint, and `-h`
// prints it directly in front of `help`, which is why `help` starts with an empty line and does
// not repeat the synopsis.
const char* const usage =
    "usage: geofit3-design NAME (--fix CODE:TYPE ... | --free) [--candidates FILE] [--target-ellipse MM]\n"
    "                      [--target-relative A+Bppm] [--min-redundancy R] [--max-mdb TYPE=VALUE ...]\n"
    "                      [--confidence P] [--drop-redundant] [--simulate K [--seed S]] [--json] [-o NEW]\n"
    "       geofit3-design --help | --version\n";

const char* const help =
    "\n"
    "The pre-analysis of a planned GEOFIT3 network: its precision and reliability before anything\n"
    "is measured. NAME.cor holds the planned positions, NAME.obn the planned observations in the\n"
    "usual format: their values are not used (any number will do; each is replaced by the value\n"
    "computed from NAME.cor), their m.s.e. are the instruments'. The adjustment is geofit3's own,\n"
    "with the a-priori variance factor 1. It writes NAME-design.html: the plan with its confidence\n"
    "ellipses, the redundancy number, MDB and external reliability of every observation, the\n"
    "relative precision of the observed pairs, what fails the targets (worst first), the\n"
    "recommended observations and the simulation.\n"
    "\n"
    "  --fix CODE:TYPE        hold station CODE fixed; TYPE as in geofit3's reference-frame\n"
    "                         dialog: 1 X, 2 Y, 3 Z, 4 X,Y, 5 X,Z, 6 Y,Z, 7 X,Y,Z (repeatable)\n"
    "  --free                 inner constraints (a free network) instead\n"
    "  --candidates FILE      observations that could be added (the .obn format, values\n"
    "                         ignored): they are added one at a time, the one that gains most\n"
    "                         toward the targets first, until the targets hold or none helps\n"
    "  --target-ellipse MM    the semi-major axis of every station's confidence ellipse\n"
    "  --target-relative T    every observed pair's relative confidence ellipse within T,\n"
    "                         A mm + B ppm of the distance (\"20mm+50ppm\", \"5mm\", \"50ppm\")\n"
    "  --min-redundancy R     every observation's redundancy number at least R (0 < R < 1)\n"
    "  --max-mdb TYPE=VALUE   every MDB of observation type TYPE (1 .. 6) at most VALUE, in its\n"
    "                         error unit: cc for 1, 2, 5, cm for 3, 4, 6 (repeatable)\n"
    "  --confidence P         the probability of the confidence ellipses, default 0.95\n"
    "  --drop-redundant       the planned observations that can be left out, one at a time,\n"
    "                         while every target still holds\n"
    "  --simulate K           K simulated sets of observations adjusted by the same engine: the\n"
    "                         shares of true positions inside their ellipses and ellipsoids, of\n"
    "                         variance tests accepted and of planted errors of one MDB found\n"
    "  --seed S               the seed of the simulation (a whole number), default 1\n"
    "  --alpha A              level of the tests (0 < A < 1), default 0.05\n"
    "  --alpha0 A             level of one observation's test for its MDB, default\n"
    "                         1-(1-alpha)^(1/n) over the n observations (Sidak)\n"
    "  --power B              power of that test at the MDB (0 < B < 1), default 0.80\n"
    "      --json             also write NAME-design.json\n"
    "  -o, --output NEW       write the chosen plan (the planned observations, those dropped left\n"
    "                         out, those recommended added) as the project NEW.cor, NEW.obn\n"
    "  -h, --help             this text\n"
    "  -V, --version          the version\n"
    "\n"
    "Every output is first written to a draft beside it; the drafts take the places of the\n"
    "outputs only when all are complete, and one line on standard output names the files\n"
    "written (\"geofit3-design: wrote NAME-design.html\").\n"
    "\n"
    "Exit status: 0 done; 1 a file is missing or refused (with its name and line), a --fix\n"
    "station that is not in NAME.cor, a datum that leaves the network undetermined, or an output\n"
    "that cannot be written; nothing is written then; 2 a usage error, also an output that is a\n"
    "file read or another output; 130 interrupted (nothing written).\n";

const char* const program = "geofit3-design";

// The callers return this value straight from `design_command` as the exit status. Every such call
// comes before the first `file_text`, so a wrong command line ends the run before a project file
// is read.
int usage_error(const std::string& why) { return geofit::results::usage_error(program, usage, why); }

// A whole number that fills `text`, within [low, high], or false.
bool whole_option(const char* text, long low, long high, long& value) {
  // `errno` is cleared first because strtol sets it on overflow but never resets it; an old error
  // would otherwise refuse a good number.
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  // `end != text` refuses an empty text, `*end == '\0'` refuses trailing characters such as "12x",
  // and `errno` refuses a number too large for a long. `value` has been assigned even when the
  // result is false, so a caller must not use it then.
  return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

// A free network's inner constraints follow its datum defect, which the kinds of observation
// decide (no distance: no scale; nothing but distances: no height and no orientation). A
// candidate that would change it changes the constraints, which no rank-one update of the plan
// can follow: it is refused with its line.
void refuse_new_defect(const geofit::engine::PlannedProject& plan, const std::string& file) {
  using namespace geofit;
  // Distances are the kinds that give a network its scale; every other kind counts as "other"
  // below.
  auto scale = [](int code) { return code == horizontal_distance || code == spatial_distance; };
  bool has_scale = false, has_other = false;
  // The conditional picks which of the two flags is set, so after the loop each tells whether the
  // plan holds at least one observation of its kind.
  for (const ObservationRecord& o : plan.observations) (scale(o.code) ? has_scale : has_other) = true;
  // A candidate passes only if the plan already has one of its kind. With a plan of angles alone
  // `has_scale` is false, so the first distance among the candidates is refused; once the plan
  // holds one distance and one angle, every candidate passes. Without candidates the loop does
  // nothing.
  for (const ObservationRecord& o : plan.candidates)
    if (scale(o.code) ? !has_scale : !has_other)
      refuse_line(file, o.line,
                  std::string("a ") + results::type_name(o.code) + " would change the datum defect of the free network, " +
                      (has_scale ? "which has nothing but distances" : "which has no distance") +
                      ": plan one such observation in the project instead");
}

// The fix types of the reference-frame dialog as the coordinates they hold (bits x 1, y 2, z 4).
constexpr int fixed_axes[8] = {0, 1, 2, 4, 3, 5, 6, 7};

}  // namespace

namespace geofit::design {

// Works in three stages: the options are parsed and checked against each other, the output names
// are fixed and checked for clashes, then the files are read, analysed and written. The first two
// stages end in `usage_error`, the last in status 1 through `Refused` or a failed write. The
// status does not depend on the targets: a plan that misses them still returns 0.
int design_command(int argc, char** argv) {
  // The codes start at 256, above every character value, so that no long option can be mistaken
  // for 'o', 'h', 'V' or the ':' and '?' that getopt_long returns itself.
  enum Code { fix = 256, free_net, candidates_opt, ellipse, relative, redundancy, mdb, confidence, drop, simulate_opt, seed, alpha, alpha0, power, json_opt };
  // With a null flag pointer getopt_long returns the last column, so `--output`, `--help` and
  // `--version` share the cases of their short letters. The row of zeros ends the table and must
  // stay last.
  static const option long_options[] = {{"fix", required_argument, nullptr, fix},
                                        {"free", no_argument, nullptr, free_net},
                                        {"candidates", required_argument, nullptr, candidates_opt},
                                        {"target-ellipse", required_argument, nullptr, ellipse},
                                        {"target-relative", required_argument, nullptr, relative},
                                        {"min-redundancy", required_argument, nullptr, redundancy},
                                        {"max-mdb", required_argument, nullptr, mdb},
                                        {"confidence", required_argument, nullptr, confidence},
                                        {"drop-redundant", no_argument, nullptr, drop},
                                        {"simulate", required_argument, nullptr, simulate_opt},
                                        {"seed", required_argument, nullptr, seed},
                                        {"alpha", required_argument, nullptr, alpha},
                                        {"alpha0", required_argument, nullptr, alpha0},
                                        {"power", required_argument, nullptr, power},
                                        {"json", no_argument, nullptr, json_opt},
                                        {"output", required_argument, nullptr, 'o'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  // Carries only the datum here: the fixed points or the free-network flag, from which the
  // engine's answers are made further down.
  results::Report datum;
  bool free_given = false, drop_redundant_given = false, json = false, seed_given = false;
  std::string candidates_file, output;
  Targets targets;
  view::Options options;
  options.confidence = 0.95;
  options.pre_analysis = true;
  // `sets` at 0 means that no simulation was asked for; the option itself accepts 1 and above, so
  // the two cannot be confused.
  long sets = 0, seed_value = 1;
  // Station codes already named by `--fix`. A second mention is refused even with another type:
  // 1:1 and 1:2 are not merged into 1:4.
  std::set<int> fixed_codes;
  // Silences getopt's own messages, since the ':' and default cases below report the same errors
  // through `usage_error`.
  opterr = 0;
  optind = 0;  // getopt starts afresh, also on a second call in one process
  // The leading ':' in the option string makes a missing value come back as ':' instead of '?',
  // which keeps the two messages apart. `c` is an int because the long options' codes do not fit a
  // char.
  for (int c; (c = getopt_long(argc, argv, ":o:hV", long_options, nullptr)) != -1;) {
    double v = 0;
    switch (c) {
      case fix: {
        const char* colon = std::strchr(optarg, ':');
        long code = 0, type = 0;
        // The part before the colon is copied because `whole_option` wants the number to fill its
        // text. "1:7" gives code 1 and type 7; "1:7:2" fails on the rest ":2". The test for a
        // missing colon must come first, as the other two use the pointer.
        if (!colon || !whole_option(std::string(optarg, static_cast<size_t>(colon - optarg)).c_str(), 1, 32767, code) ||
            !whole_option(colon + 1, 1, 7, type))
          return usage_error("--fix needs CODE:TYPE, a station code and a fix type 1 .. 7, as 1:7");
        if (!fixed_codes.insert(static_cast<int>(code)).second)
          return usage_error("--fix names station " + std::to_string(code) + " twice");
        // `type` is within 1 .. 7 here, so the index is valid. Type 4 (X,Y) becomes 3, that is 1 +
        // 2, while type 3 (Z) becomes 4: the dialog's numbers are not bit masks themselves.
        datum.fixed_points.push_back({static_cast<int>(code), fixed_axes[type], ""});
        break;
      }
      case free_net: free_given = true; break;
      case candidates_opt: candidates_file = optarg; break;
      case ellipse:
        if (!view::number_option(optarg, targets.ellipse_mm) || targets.ellipse_mm <= 0)
          return usage_error("--target-ellipse needs a length in mm above 0");
        break;
      case relative:
        // Testing the sum lets either part be zero, so 5mm or 50ppm alone is accepted and only a
        // tolerance with nothing in it is refused.
        if (!view::tolerance_option(optarg, targets.relative_mm, targets.relative_ppm) ||
            targets.relative_mm + targets.relative_ppm <= 0)
          return usage_error("--target-relative needs A mm + B ppm above 0, as 20mm+50ppm, 5mm or 50ppm");
        break;
      case redundancy:
        if (!view::probability_option(optarg, targets.min_redundancy))
          return usage_error("--min-redundancy needs a redundancy number 0 < R < 1");
        break;
      case mdb: {
        const char* eq = std::strchr(optarg, '=');
        long type = 0;
        if (!eq || !whole_option(std::string(optarg, static_cast<size_t>(eq - optarg)).c_str(), 1, 6, type) || !view::number_option(eq + 1, v) ||
            v <= 0)
          return usage_error("--max-mdb needs TYPE=VALUE, an observation type 1 .. 6 and an MDB above 0, as 3=1.5");
        // Indexed by the observation type itself, 1 .. 6. "3=1.5" sets element 3 to 1.5; a later
        // `--max-mdb` for the same type replaces the earlier one.
        targets.max_mdb[static_cast<size_t>(type)] = v;
        break;
      }
      case confidence:
        if (!view::probability_option(optarg, options.confidence))
          return usage_error("--confidence needs a probability 0 < P < 1");
        break;
      case drop: drop_redundant_given = true; break;
      case simulate_opt:
        if (!whole_option(optarg, 1, 100000, sets)) return usage_error("--simulate needs a number of sets 1 .. 100000");
        break;
      case seed:
        if (!whole_option(optarg, 0, 2147483647, seed_value)) return usage_error("--seed needs a whole number 0 .. 2147483647");
        // Kept apart from the value because `--seed 1` equals the default and could not be told
        // from no `--seed` at all.
        seed_given = true;
        break;
      case alpha:
        if (!view::probability_option(optarg, options.alpha)) return usage_error("--alpha needs a level 0 < A < 1");
        break;
      case alpha0:
        if (!view::probability_option(optarg, options.alpha0)) return usage_error("--alpha0 needs a level 0 < A < 1");
        break;
      case power:
        if (!view::probability_option(optarg, options.power)) return usage_error("--power needs a probability 0 < B < 1");
        break;
      case json_opt: json = true; break;
      case 'o': output = optarg; break;
      // Returns at once, so neither a NAME nor a datum is needed; an error in an option before it
      // is still reported first.
      case 'h': std::printf("%s%s", usage, help); return 0;
      case 'V': std::printf("%s %s\n", program, GEOFIT3_VERSION); return 0;
      // A value can be missing only at the end of the arguments; `optind` then stands just past
      // the option, and the element before it is the one to name.
      case ':': return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
      default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  if (argc - optind != 1) return usage_error(argc - optind == 0 ? "no project NAME" : "more than one NAME");
  // Equal means either both given or neither: `--free` with a `--fix` compares true with true, no
  // datum at all compares false with false. Exactly one of them passes.
  if (free_given == !datum.fixed_points.empty())
    return usage_error(free_given ? "--free and --fix exclude one another" : "the datum: --fix CODE:TYPE ... or --free");
  datum.free_network = free_given;
  // Both choices are steered by the targets: without one, no candidate could bring the plan closer
  // to anything and nothing would limit what may be dropped.
  if ((!candidates_file.empty() || drop_redundant_given) && !targets.any())
    return usage_error(std::string(candidates_file.empty() ? "--drop-redundant" : "--candidates") +
                       " needs a target: --target-ellipse, --target-relative, --min-redundancy or --max-mdb");
  if (seed_given && sets == 0) return usage_error("--seed needs --simulate");
  // The page tests the observed pairs against the relative target as the view tests a tolerance.
  if (results::given(targets.relative_mm))
    options.tolerance_mm = targets.relative_mm, options.tolerance_ppm = targets.relative_ppm;
  const auto [dir, name] = results::project_path(argv[optind]);
  if (name.empty()) return usage_error("no project NAME");
  const std::string base = results::in_dir(dir, name);
  // The order matters, as the files are later matched by position: the page first, the JSON second
  // if asked for, then .cor and .obn as the last two. With `--json` and `-o` these are 0, 1, 2 and
  // 3; without `--json` the .cor moves to 1.
  std::vector<std::string> outputs{base + "-design.html"};
  if (json) outputs.push_back(base + "-design.json");
  results::ProjectPath plan_path;
  if (!output.empty()) {
    plan_path = results::project_path(output);
    if (plan_path.name.empty()) return usage_error("-o needs a project name NEW");
    outputs.push_back(results::in_dir(plan_path.dir, plan_path.name) + ".cor");
    outputs.push_back(results::in_dir(plan_path.dir, plan_path.name) + ".obn");
  }
  // The candidates are an input as well: no output may be that file.
  std::vector<std::string> checked = outputs;
  // Put in front so that a clash with it names the candidates file first, which the rewording
  // below relies on.
  if (!candidates_file.empty()) checked.insert(checked.begin(), candidates_file);
  if (std::string clash = results::output_clash(dir, name, checked); !clash.empty()) {
    // Must match the start of the text from `output_clash`. The candidates file was passed as if
    // it were an output, so the message is turned round to call it an input; if the start differs,
    // the clash is reported unchanged.
    const std::string as_output = "the outputs " + candidates_file + " and ";
    if (!candidates_file.empty() && clash.rfind(as_output, 0) == 0)
      clash = "the output " + clash.substr(as_output.size()) + " is the input " + candidates_file;
    return usage_error(clash);
  }

  try {
    const std::string cor = results::file_text(results::in_dir(dir, name + ".cor"), name + ".cor");
    const std::string obn = results::file_text(results::in_dir(dir, name + ".obn"), name + ".obn");
    const std::string candidates = candidates_file.empty() ? "" : results::file_text(candidates_file, candidates_file);
    const engine::PlannedProject plan = engine::planned_project(name, cor, obn, candidates, candidates_file);
    // A station can be checked only once NAME.cor has been read, so an unknown one is a refusal
    // with status 1 and not a usage error.
    std::set<int> codes;
    for (const CoordinateRecord& c : plan.coordinates) codes.insert(c.code);
    for (const results::FixedPoint& p : datum.fixed_points)
      if (!codes.count(p.code))
        throw results::Refused("--fix " + std::to_string(p.code) + ": station " + std::to_string(p.code) + " is not in " +
                               name + ".cor");
    // Needed only for a free network: with `--fix` the constraints come from the command line, and
    // no candidate alters them.
    if (datum.free_network) refuse_new_defect(plan, candidates_file);
    const std::string answers = engine::run_answers(datum);
    // Takes the observation text made by `planned_project`, not the raw `obn`, whose values may be
    // any number.
    const engine::PreAnalysis pre =
        engine::pre_analysis(name, cor, plan.observation_text, answers, view::joined_pairs(plan.observations));
    // A reference into `pre`, which must therefore outlive its use.
    const results::Run& run = pre.adjustment.run;
    const view::Analysis analysis = view::analyse(run, pre.adjustment.figures, options);
    // Takes its level and power from the same `options` as the analysis above, so that the page
    // and the choice of observations rest on the same test. By the formula in the help, alpha 0.05
    // over 10 observations gives a level of about 0.0051 for each.
    const double delta0 = view::non_centrality(view::reliability_level(run, options), options.power);
    const Network network = planned_network(pre, plan, delta0, options.confidence);
    Report report;
    report.targets = targets;
    report.confidence = options.confidence;
    report.assessment = assess(network, targets);
    if (!candidates_file.empty()) report.recommendation = recommend(network, plan.candidate_rows, targets);
    report.dropped_asked = drop_redundant_given;
    // Must follow `recommend`, because it is given the recommended steps and so judges the plan
    // with those additions. Without a candidates file there are no such steps to take into
    // account.
    if (drop_redundant_given) report.dropped = drop_redundant(network, plan.candidate_rows, report.recommendation.steps, targets);
    if (sets > 0) {
      // Simulates the plan as it was read: the observations recommended or dropped above do not
      // enter it. The casts lose nothing, as the options limit `sets` to 100000 and the seed to 0
      // .. 2147483647.
      SimulationRequest request{name, cor, plan.observation_text, engine::datum_answers(datum), static_cast<int>(sets),
                                static_cast<unsigned long>(seed_value), options.confidence, options};
      report.simulation = simulate(request, pre.adjustment.figures.at(0));
      report.simulated = true;
    }
    // Everything is made before anything is written.
    std::vector<results::Output> files{{outputs[0], view::html_page(analysis, report_sections(report, plan))}};
    if (json) files.push_back({outputs[1], view::json_results(analysis, report_json(report, plan))});
    if (!output.empty()) {
      // The stations do not change with the choice of observations, so NEW.cor is the text of
      // NAME.cor as read. Counting from the end finds both names with or without the JSON.
      files.push_back({outputs[outputs.size() - 2], cor});
      files.push_back({outputs.back(), chosen_plan(plan, report)});
    }
    if (!results::write_and_name(files, program)) return 1;
  } catch (const results::Refused& refused) {
    // Refusals arise before `write_and_name` has put anything in place, or from the reading and
    // analysis above it, so one line with the reason is all that is left to do.
    std::fprintf(stderr, "%s: %s\n", program, refused.what());
    return 1;
  }
  return 0;
}

}  // namespace geofit::design
