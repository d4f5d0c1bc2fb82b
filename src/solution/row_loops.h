// Row-parallel loops of the O(n^2) kernels: every row of a packed matrix (or element of a vector)
// is formed by the same operations in the same order whichever thread forms it, so the result
// has the same bits as the plain loop.
#pragma once
#include <functional>

namespace geofit {

// How the work of a row grows with its number p: the same for every row, or in proportion to p
// (row p of a packed lower triangle), for the share of the loop done that the progress shows.
enum class RowWork { equal, growing };

// Calls body(p) for p = 1 .. count; on a team of threads when the fast kernels are in use and the
// loop is long enough to pay for them, else in order on the calling thread. Each call of body
// must write only its own elements. The calling thread reports the share of the rows done to
// the progress of the step under way.
void for_rows(long count, const std::function<void(long)>& body, RowWork work = RowWork::equal);

}  // namespace geofit
