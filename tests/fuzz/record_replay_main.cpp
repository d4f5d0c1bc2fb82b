// The program's own main, compiled under another name for the record fuzz target, which runs it
// in-process twice an input.
#define main geofit3_main
#include "driver/main.cpp"
