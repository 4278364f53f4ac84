// Turn-on and initial set-up of the DUT before a sequence.
#pragma once

#include <cstdint>

// Environment checks, operator instructions, identity and firmware check and
// the DUT's base settings. 0 or -1 (posted).
int16_t setup_dut();
