// The test program: wires the platform's backends, then runs the executive.
#include "executive/os_main.h"

int main(int argc, char** argv) { return mosk_main(argc, argv); }
