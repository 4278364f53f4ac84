#include "executive/os_main.h"

#include <cstdio>

int mosk_main(int, char**) {
    std::fprintf(stderr, "test: the executive's main state machine is not built yet\n");
    return 1;
}
