// SG 254 manual leveled sine generator (from 245 MHz up), with its 6 MHz
// reference output: the operator sets it as the instructions say.
//
// Limits (the generator's data, an SG504-class leveled sine source):
// 245 MHz to 1050 MHz, 5 mV to 5 V peak to peak into 50 ohms (its output
// attenuator below the 0.5 V of its leveled head; the manual-generator
// routines ask it for up to 5 V, and for a few divisions of 5 mV at the most
// sensitive settings).
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/sg_common.h"

namespace {

using sgdrv::Unit;

constexpr sgdrv::SettingRow kRows[] = {
    {"FREQ", nullptr, 245e6, 1050e6, Unit::Hz},
    {"VPP", nullptr, 5e-3, 5.0, Unit::VoltsPp},
};
constexpr const char* kReset[] = {
    "SET: sg254 (SG unit %d) AMPLITUDE control to 0.5 volts.",
    "SET: sg254 (SG unit %d) RANGE to REFerence.",
    "SET: sg254 (SG unit %d) FINE control to '0'.",
};
constexpr sgdrv::Manual kModel{"sg254", "SG 254", "sg254()", kRows, kReset, true};

}  // namespace

int16_t sg254(const char* command, double*) { return sgdrv::run_manual(kModel, command); }
