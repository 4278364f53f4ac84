// Entry of the DUT's serial number.
#pragma once

#include <cstdint>

// Asks for the serial number and stores it in g_run.dut_serial. 0 or -1.
int16_t get_sn();
