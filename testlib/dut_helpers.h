// DUT command helpers that the signal analysis uses: measurement reading,
// query reading, the waveform preamble and the tick wait.
#pragma once

#include <string>

#include "instruments/drvr_misc.h"  // wait_ms

// Sends the immediate-measurement commands and reads the value. 0 or -1.
int read_dut_immed(const char* type, double* value, const char* source, const char* method);
// Sends a query and reads the reply text (at most 99 characters). 0 or -1.
int read_dut_str(const char* query, std::string* reply);
// Reads the waveform preamble of the current data source. 0 or -1.
int read_preamble();
// The number after key in the preamble last read. 0 or -1.
int parsepreamble(const char* key, double* value);
