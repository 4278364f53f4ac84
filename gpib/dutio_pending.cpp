// The DUT channel is not written yet: no channel is ever open, so there is no
// open flag or SRQ state to clear, and initialising the DUT fails with a
// message saying why. The channel's own module replaces this file.
#include "gpib/dutio_pending.h"
#include "executive/os_err.h"

void dut_reset_channel() {}

int16_t dutSrqRST() { return 0; }

int16_t dut_init() {
    post_error("DUT I/O ERROR-> DUT CHANNEL IS NOT BUILT YET");
    return -1;
}
