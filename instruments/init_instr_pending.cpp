// The instrument layer is not written yet: no inventory is loaded, so there
// are no use marks to clear, and resetting the instruments fails with a
// message saying why. The layer's own modules replace this file.
#include "executive/os_err.h"
#include "instruments/init_instr.h"

int16_t init_instr() {
    post_error("DRIVER ERROR-> INSTRUMENT LAYER IS NOT BUILT YET");
    return -1;
}

void clear_used_flags() {}
