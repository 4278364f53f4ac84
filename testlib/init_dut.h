// Putting the DUT into its known state, and draining its pending service
// requests.
#pragma once

#include <cstdint>

// Events that never count as service requests once the DUT is initialised.
extern const int16_t kInitDutIgnore[];

// Device clear, the ignore list, every event reported by SRQ, headers off,
// "*RST;*OPC" and its completion, the default data range. Called by the DUT
// channel (dut_init). 0 or -1 (posted).
int init_dut();
// Consumes pending service requests (at most 50). 0 when none is left, or
// -1 ("TEST ERROR->FLUSH_SRQS()->GPIB COMM FAILURE." after 50 requests).
int FLUSH_SRQS();
