// geofit3-view: draws a finished run (view_command).
#include "view/view.h"

int main(int argc, char** argv) { return geofit::view::view_command(argc, argv); }
