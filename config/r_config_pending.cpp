// The router configuration reader is not built yet: loading says so.
#include "config/r_config.h"

#include "executive/os_err.h"

int16_t read_r_config() {
    post_error("ROUTER-> ROUTER CONFIGURATION READER IS NOT BUILT YET");
    return -1;
}

void free_r_config() {}
