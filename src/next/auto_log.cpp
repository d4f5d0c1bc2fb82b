// auto_log: NEW.log, the record of geofit3-next --auto for the surveyor: one line per round, then
// what was removed (to be measured again), what could not be told apart, what nothing checks.
#include <cstdarg>
#include <cstdio>

#include "formats/formats.h"
#include "next/next.h"

namespace geofit::next {
namespace {

using results::given;

// The format attribute lets the compiler check the variadic arguments against the format string,
// so a std::string has to be passed through c_str() and a size_t needs %zu.
void put(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call appends at most 511 characters and the rest is cut, so longer text has to be split over
// several calls or added with out +=.
void put(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

// A figure with `decimals`, "-" where it is not given.
std::string figure(double v, int decimals) { return given(v) ? results::fixed(v, decimals) : "-"; }

const char* unit(int type) { return is_angle(type) ? "cc" : "cm"; }

// "horizontal distance 3 -> 7 (NAME.obn line 12)"
std::string described(const results::Run& run, int number) {
  // Observation numbers count from 1, so number 1 reads observations[0]; at() throws for 0 or a
  // number past the end.
  const ObservationRecord& o = run.observations.at(number - 1);
  std::string s = std::string(results::type_name(o.code)) + " " + std::to_string(o.from) + " -> " + std::to_string(o.to);
  if (o.code == horizontal_angle) s += " -> " + std::to_string(o.third);
  return s + " (" + run.name + ".obn line " + std::to_string(o.line) + ")";
}

const char* kind_name(Round::Kind kind) {
  switch (kind) {
    case Round::name_report: return "report";
    case Round::iteration: return "iterate";
    case Round::robust: return "robust";
    case Round::reinsertion: return "put back";
  }
  // Reached only by a value outside the enumerators; without a default label the compiler can warn
  // when a new kind is not handled above.
  return "";
}

const char* outcome_name(Round::Outcome outcome) {
  switch (outcome) {
    case Round::none: return "";
    case Round::removed: return "removed";
    case Round::inseparable: return "inseparable";
    case Round::confirmed: return "confirmed";
    case Round::cleared: return "cleared";
  }
  return "";
}

}  // namespace

// Numbers in result index run.observations, so both must belong to the same run.
std::string auto_log(const results::Run& run, const std::string& name, const AutoOptions& options,
                     const AutoResult& result) {
  std::string out;
  put(out, "geofit3-next --auto: %s to %s\n", run.name.c_str(), name.c_str());
  put(out, "rounds iterated until the largest coordinate change is below %g mm, at most %d rounds an iteration;\n",
      options.tolerance_mm, options.max_rounds);
  put(out, "data snooping at alpha %g (Sidak over the observations tested); |rho| above %g inseparable;\n",
      options.alpha, options.separability);
  // The limit counts the suspects confirmed by the robust start and the removals of the snooping
  // together: with a limit of 3 and 2 confirmed, snooping can remove 1 more.
  put(out, "at most %d observations removed%s%s\n", options.max_drop,
      options.drop_inseparable ? "; an inseparable suspect removed all the same" : "",
      options.robust ? "; robust start: the Danish method" : "");
  // The column widths repeat those of the row format in the loop below, so change both together;
  // "put back" fills the kind column exactly.
  put(out, "\n%5s %-8s %12s %8s %6s %7s | %13s %12s %8s %10s %6s  %s\n", "round", "kind", "change mm", "sigma0", "f",
      "crit", (run.name + ".obn").c_str(), (name + ".obn").c_str(), "ti", "MDB", "|rho|", "action");
  // Row numbers are indices in result.rounds, round 0 being the report the run started from; the
  // "in round" of a removal refers to these rows.
  for (const Round& r : result.rounds) {
    std::string mdb = "-";
    // A suspect of 0 means none was named; looking up its unit would make at() throw.
    if (r.suspect) mdb = figure(r.mdb, 2) + " " + unit(run.observations.at(r.suspect - 1).code);
    put(out, "%5d %-8s %12s %8s %6d %7s | %13s %12s %8s %10s %6s  %s\n", r.number, kind_name(r.kind),
        results::fixed(r.change_mm, 4).c_str(), figure(r.sigma0, 4).c_str(), r.dof, figure(r.critical, 2).c_str(),
        r.suspect ? std::to_string(r.suspect).c_str() : "-", r.suspect ? std::to_string(r.suspect_here).c_str() : "-",
        figure(r.ti, 2).c_str(), mdb.c_str(), figure(r.rho, 3).c_str(), outcome_name(r.outcome));
  }
  put(out, "\n(change: the largest coordinate correction of the round; crit: the critical value of |ti|; the\n"
           "observation named is the one of largest |ti| that may be removed, by its numbers in %s.obn and\n"
           "in the round's %s.obn; MDB at the test's level and power 0.80; |rho|: the largest correlation\n"
           "of its test with that of any other observation)\n",
      run.name.c_str(), name.c_str());

  put(out, "\nremoved: %zu observation%s\n", result.removed.size(), result.removed.size() == 1 ? "" : "s");
  // For a removed observation new_number is the count of kept ones before it: with 1, 2, 4, 5
  // kept, number 3 would follow 2, and 0 means it would come first.
  for (const Noted& n : result.removed)
    put(out, "  %s.obn %d, %s: ti %s, MDB %s %s, |rho| %s, in round %d; in %s.obn it would follow %d\n",
        run.name.c_str(), n.number, described(run, n.number).c_str(), figure(n.ti, 2).c_str(), figure(n.mdb, 2).c_str(),
        unit(run.observations.at(n.number - 1).code), figure(n.rho, 3).c_str(), n.round, name.c_str(), n.new_number);
  if (!result.removed.empty())
    out += "  A removed observation is a suspect, not a proof: measure it again and add the new measurement;\n"
           "  do not forget it.\n";
  if (!result.cleared.empty()) {
    out += "\nrobust suspects cleared (put back alone, their test does not reject):\n";
    // The ti printed is from the round that put the suspect back, not from the final adjustment.
    for (const Noted& n : result.cleared)
      put(out, "  %s.obn %d = %s.obn %d, %s: ti %s\n", run.name.c_str(), n.number, name.c_str(), n.new_number,
          described(run, n.number).c_str(), figure(n.ti, 2).c_str());
  }
  if (!result.inseparable.empty()) {
    put(out, "\ninseparable (|rho| above %g with the suspect, the first; the data cannot tell which is wrong):\n",
        options.separability);
    // The first entry is the suspect, carrying the largest |rho| of its test; the others carry
    // their own correlation with it. With partners at 0.95 and 0.91 the suspect shows 0.95.
    for (const Noted& n : result.inseparable)
      put(out, "  %s.obn %d = %s.obn %d, %s: ti %s, |rho| %s\n", run.name.c_str(), n.number, name.c_str(), n.new_number,
          described(run, n.number).c_str(), figure(n.ti, 2).c_str(), figure(n.rho, 3).c_str());
  }
  if (!result.kept_flagged.empty()) {
    out += "\nabove the critical value but never removed (kept with --keep-obs, or uncontrolled):\n";
    // Each observation is listed once, with the figures of the first round that flagged it.
    for (const Noted& n : result.kept_flagged)
      put(out, "  %s.obn %d, %s: ti %s, r %s\n", run.name.c_str(), n.number, described(run, n.number).c_str(),
          figure(n.ti, 2).c_str(), figure(n.redundancy, 3).c_str());
  }
  if (!result.uncontrolled.empty()) {
    // The 0.01 is written out here, while the list is selected with view::uncontrolled_below, so
    // the two must be kept in step.
    out += "\nuncontrolled (redundancy number below 0.01: an error in them hardly shows; never removed):\n";
    for (const Noted& n : result.uncontrolled)
      put(out, "  %s.obn %d = %s.obn %d, %s: r %s\n", run.name.c_str(), n.number, name.c_str(), n.new_number,
          described(run, n.number).c_str(), figure(n.redundancy, 3).c_str());
  }
  // The end text is also set when the iteration gives up, so this line then tells why.
  put(out, "\nresult: %s\n", result.end.c_str());
  return out;
}

}  // namespace geofit::next
