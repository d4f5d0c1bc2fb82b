// A stand-in for the terminal's bottom row and a clock the test moves, for the tests of the
// progress: every line shown is kept with the time it was shown at.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace progress_recorder {

inline long now_ms = 0;
inline long tick_ms = 0;  // added to the clock at every read
inline long clock_reads = 0;
inline std::vector<std::pair<long, std::string>> shown;  // (time, line); "" when given back

inline long read_clock() {
  ++clock_reads;
  return now_ms += tick_ms;
}
inline void show(const std::string& line) { shown.emplace_back(now_ms, line); }

// Shows the progress here from now on, the clock at 0 moving by `tick` at every read.
inline void start(long tick) {
  now_ms = 0;
  tick_ms = tick;
  clock_reads = 0;
  shown.clear();
  con::show_progress_with(show, read_clock);
}
inline void stop() { con::show_progress_with(nullptr); }

// The share in a shown line "text 37 %", or -1 for another line.
inline long percent(const std::string& line, const std::string& text) {
  if (line.rfind(text + " ", 0) != 0 || line.size() < text.size() + 3 || line.substr(line.size() - 2) != " %")
    return -1;
  return std::stol(line.substr(text.size() + 1, line.size() - text.size() - 3));
}

}  // namespace progress_recorder
