// The DUT's error-log checks.
#pragma once

#include <cstdint>

// End of every test. 0 or -1.
int16_t errlog_check(const char* test_name);
// Sequence start (code -1) and end (the sequence's end code): -1 on error,
// anything else otherwise.
int16_t errlog_reset(int16_t code);
