// Working arrays (allocate_arrays).
//
// The sizes of the run from the counts of the first pass, and the working arrays,
// each with one element more than its count so that element 0 stays out of use. Throws Failure
// when the memory is not there.
#include <new>

#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

void allocate_arrays() {
  n2 = static_cast<int16>(3 * n1);
  nu = static_cast<int16>(n2 + nd);
  nn = packed_size(nu);
  n2v = packed_size(n2);
  try {
    for (auto* v : {&x, &y, &z, &xf, &yf, &zf}) v->assign(n1 + 1, 0);
    idst.assign(n1 + 1, 0);
    idinv.assign(n1_max + 1, 0);
    idir.assign(nd_max + 1, 0);
    orien.assign(nd_max + 1, 0);
    // The orientation rows are kept by set (set_row), so n holds the coordinate block only.
    n.assign(n2v + 1, 0);
    set_unknowns.assign(nd + 1, {});
    set_row.assign(nd + 1, {});
    set_diagonal.assign(nd + 1, 0);
    xs.assign(n2 + 1, 0);
    u.assign(nu + 1, 0);
    stat_ins.assign(nstp + 1, 0);
  } catch (const std::bad_alloc&) {
    throw Failure{"Not enough memory for the normal equations of this network"};
  }
}

}  // namespace geofit
