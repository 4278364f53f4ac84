// The DUT channel operations that the executive needs before the channel
// itself is written: opening it anew for the next unit, resetting its
// service-request state after a test, and initialising the DUT.
#pragma once

#include <cstdint>

// Clears the channel-open flag: the next DUT operation locates and
// initialises the DUT again.
void dut_reset_channel();
// Clears the expected-SRQ state after a test. 0.
int16_t dutSrqRST();
// Initialises the DUT. 0 or -1 (posted).
int16_t dut_init();
