// Progress of a long step on the bottom row of a terminal. The steps call progress() from their
// outer loops; the clock is looked at about every 10 ms of work, however often the calls come,
// and the row is redrawn at most every 100 ms, from half a second into the step, so that a
// short step never flashes. Without a terminal nothing is shown: the frames of a piped run and
// the virtual screen never see the progress.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

#include "platform/backend.h"

namespace con {

namespace progress_detail {
long countdown = LONG_MAX;
}

namespace {

constexpr long show_after_ms = 500;
constexpr long redraw_ms = 100;
constexpr long max_calls_between_looks = 1L << 12;

long steady_ms() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void (*show)(const std::string&) = nullptr;
long (*now)() = steady_ms;

const char* step = nullptr;  // the text of the step under way
long started = 0, last_look = 0, last_shown = 0;
long calls_between_looks = 1;
std::string progress_line;  // the line on the row; empty when the row is the screen's own

}  // namespace

void show_progress_with(void (*shown)(const std::string&), long (*now_ms)()) {
  progress_end();
  show = shown;
  now = now_ms ? now_ms : steady_ms;
}

void progress_begin(const char* text) {
  if (!show) return;
  step = text;
  started = last_look = now();
  calls_between_looks = 1;
  progress_detail::countdown = 1;
  progress_line.clear();
}

void progress_end() {
  progress_detail::countdown = LONG_MAX;
  step = nullptr;
  if (!progress_line.empty() && show) show("");
  progress_line.clear();
}

void progress_detail::look(long done, long total) {
  if (!step) {
    countdown = LONG_MAX;
    return;
  }
  const long t = now();
  // More calls between two looks while they come fast, fewer as soon as they slow down.
  const long since = t - last_look;
  if (since > 50)
    calls_between_looks = 1;
  else if (since > 20)
    calls_between_looks = std::max(1L, calls_between_looks / 2);
  else if (since < 2)
    calls_between_looks = std::min(max_calls_between_looks, calls_between_looks * 2);
  last_look = t;
  countdown = calls_between_looks;
  if (total <= 0 || t - started < show_after_ms || (!progress_line.empty() && t - last_shown < redraw_ms)) return;
  const long percent = std::clamp(static_cast<long>(100.0 * static_cast<double>(done) / static_cast<double>(total)),
                                  0L, 100L);
  char text[columns];
  std::snprintf(text, sizeof text, "%s %ld %%", step, percent);
  if (progress_line == text) return;
  progress_line = text;
  last_shown = t;
  show(progress_line);
}

}  // namespace con
