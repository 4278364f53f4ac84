// Turn-on and initial set-up of the DUT before a sequence: the test-mode
// letters, the operator's instructions of the SETUP_DUT block, the station's
// temperature and humidity against the block's limits, the record lengths,
// the identity and firmware check and the DUT's base settings.
#pragma once

#include <cstdint>
#include <string>

// 0, or -1 (posted) when the DUT cannot be reached, is not the device type
// chosen, or the control file lacks what the set-up reads. Out-of-range
// temperature or humidity and an unshippable firmware are warnings only.
int16_t setup_dut();
// The DUT's firmware revision from its identity ("FV" to the end of the
// first line), as found by the last set-up.
const std::string& dut_firmware();
