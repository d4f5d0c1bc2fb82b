// Row loops (for_rows).
//
// A loop over the rows of a kernel, on a team of threads or on the calling thread.
#include "solution/row_loops.h"

#include "state/globals.h"
#include "solution/parallel.h"

namespace geofit {

// Rows below this count cost less than starting the team's threads.
static constexpr long parallel_rows = 192;

void for_rows(long count, const std::function<void(long)>& body) {
  if (plain_kernels || count < parallel_rows || kernel_threads() == 1) {
    for (long p = 1; p <= count; ++p) body(p);
    return;
  }
  Team team;
  team.run(count, [&](long item, int) { body(item + 1); });
}

}  // namespace geofit
