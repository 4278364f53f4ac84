// What the Fluke 6060A/6060B and 6061A drivers share: one generator state
// for both (table flag, attenuation factor, the correction table in memory
// and the unit it belongs to, the last requested level and frequency) and
// the command table they run with their own limits.
//
//   int16_t fl6060a(const char* cmd, double* result) {
//       return fluke::run(fluke::kFl6060a, cmd, result);
//   }
#pragma once

#include <cstdint>

#include "drivers/sg_table.h"

namespace fluke {

// The limits that differ between the models (DBM in dBm, FREQ in MHz).
struct Model {
    const char* label;  // in the frame's messages
    const char* trace;  // trace name
    double dbm_min;
    double freq_min;
};
extern const Model kFl6060a;
extern const Model kFl6060b;  // the 6060A's driver and label, the 6060B's range
extern const Model kFl6061a;

constexpr int16_t NO_UNIT = INT16_MIN;

struct State {
    int16_t table_on = 0;
    int16_t attenuation = 1;
    int16_t loaded_unit = NO_UNIT;  // whose table is in memory
    double requested_vpp = 0;       // at the device under test
    double requested_mhz = 0;
    double* result = nullptr;       // where FREQ_SPEC and AMPL_SPEC answer
    sgtable::SgTable table;
};
// The state of the program run (tests start it afresh with reset_state).
State& state();
void reset_state();

// Runs a command text with the model's limits; `result` is the result
// pointer Sg passed.
int16_t run(const Model& model, const char* command, double* result);

}  // namespace fluke
