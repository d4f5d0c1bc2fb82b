// geofit3-design: the pre-analysis and planning of a network (design_command).
#include "design/design.h"

int main(int argc, char** argv) { return geofit::design::design_command(argc, argv); }
