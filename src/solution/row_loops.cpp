// Row loops (for_rows).
//
// A loop over the rows of a kernel, on a team of threads or on the calling thread.
#include "solution/row_loops.h"

#include "platform/console.h"
#include "state/globals.h"
#include "solution/parallel.h"

namespace geofit {

// Rows below this count cost less than starting the team's threads.
static constexpr long parallel_rows = 192;

void for_rows(long count, const std::function<void(long)>& body, RowWork work) {
  const auto done = [work](long p) { return work == RowWork::growing ? packed_size(p) : p; };
  if (plain_kernels || count < parallel_rows || kernel_threads() == 1) {
    for (long p = 1; p <= count; ++p) {
      body(p);
      con::progress(done(p), done(count));
    }
    return;
  }
  // Member 0 is the calling thread; the rows are handed out in order, so its row tells the share.
  Team team;
  team.run(count, [&](long item, int member) {
    body(item + 1);
    if (member == 0) con::progress(done(item + 1), done(count));
  });
}

}  // namespace geofit
