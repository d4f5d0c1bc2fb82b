// geofit3-next: takes the next linearisation of a finished run (next_command).
#include "next/next.h"

int main(int argc, char** argv) { return geofit::next::next_command(argc, argv); }
