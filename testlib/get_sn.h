// Entry of the DUT's serial number. The number names the unit's data-log
// file, so it must make a plain DOS file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Asks for the serial number until the operator confirms a valid one and
// stores it in g_run.dut_serial ("NA" in manual-generator mode). 0.
int16_t get_sn();
// Why an entry is no serial number ("SERIAL NUMBER MUST BE 1-8 CHARACTERS",
// "INVALID CHARACTER IN SERIAL NUMBER"), or empty when it is one.
std::string serial_number_fault(std::string_view entry);
// A serial number of the standard form: B, H or J, then 0, then five digits.
bool serial_number_standard(std::string_view entry);
