// The parts of the page NAME.html that its writers share: the printing of its texts and the
// panels of one solution below the plan (html_page puts them together).
#pragma once
#include <string>
#include <string_view>

#include "view/view.h"

namespace geofit::view::page {

// printf onto the end of a string, of any length.
__attribute__((format(printf, 2, 3))) void put(std::string& out, const char* format, ...);
// The text with &, <, > and " written as HTML entities.
std::string escaped(std::string_view text);
// A level as the user gave it: 0.05, 0.01.
std::string level(double alpha);
// A p-value as text (not yet escaped): four decimals, "< 0.0001" (with a no-break space) below.
std::string p_text(double p);
// "accepted" in green or "rejected" in red.
const char* verdict(bool accepted);
// An observation named for a reader: "zenith angle 7 → 4".
std::string observation_name(const results::ObservationResult& o);
// A redundancy number: two decimals, three below 0.01, so that an uncontrolled one reads as such.
std::string redundancy_text(double r);

// The reliability of the observations of solution `view`: the sum of the redundancy numbers
// against f, the test behind the MDB, the uncontrolled and weakest observations, the largest MDB
// of each type and the largest effect of one on the stations.
void write_reliability_panel(std::string& out, const Analysis& a, int view);
// The variance factors of the types of observation of solution `view`, with their intervals.
void write_variance_factor_panel(std::string& out, const Analysis& a, int view);
// The relative precision of the pairs of solution `view`: the pairs that fail the tolerance, and
// how many pass.
void write_pair_panel(std::string& out, const Analysis& a, int view);

}  // namespace geofit::view::page
