// design_command: the command line of geofit3-design (being written).
#include "design/design.h"

namespace geofit::design {

int design_command(int, char**) { return 2; }

}  // namespace geofit::design
