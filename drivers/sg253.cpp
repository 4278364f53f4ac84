// SG 253 manual leveled sine generator (below 245 MHz): the operator sets it
// as the instructions say.
//
// Limits (the generator's data, an SG503-class leveled sine source):
// 250 kHz to 250 MHz, 5 mV to 5.5 V peak to peak into 50 ohms.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/sg_common.h"

namespace {

using sgdrv::Unit;

constexpr sgdrv::SettingRow kRows[] = {
    {"FREQ", nullptr, 250e3, 250e6, Unit::Hz},
    {"VPP", nullptr, 5e-3, 5.5, Unit::VoltsPp},
};
constexpr const char* kReset[] = {
    "SET: sg253 (SG unit %d) AMPLITUDE control to 0.5 volts p-p.",
    "SET: sg253 (SG unit %d) AMPLITUDE MULTIPLIER to X.01.",
    "SET: sg253 (SG unit %d) RANGE to REFerence.",
};
constexpr sgdrv::Manual kModel{"sg253", "SG 253", "sg253()", kRows, kReset, false};

}  // namespace

int16_t sg253(const char* command, double*) { return sgdrv::run_manual(kModel, command); }
