// One key (getcode).
//
// One key without echo. A code of 0 announces a two-code key (cursor and function keys);
// its second code is returned instead, so the result is never 0.
#include "console/console.h"
#include "platform/console.h"

namespace geofit {

int16 getcode() {
  int code = con::getch();
  if (code == 0) code = con::getch();
  return static_cast<int16>(code);
}

}  // namespace geofit
