// A failure that ends the adjustment: shown in a message box, then the cleanup of every scratch
// file and of the unfinished report; exit status 1.
#pragma once
#include <string>

namespace geofit {

struct Failure {
  std::string message;  // one line, at most 70 characters
};

}  // namespace geofit
