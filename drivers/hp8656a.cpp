// Hewlett-Packard 8656A signal generator.
//
// Limits (HP 8656A data sheet): 100 kHz to 990 MHz; output +13 dBm to
// -127 dBm. Volts are rms into 50 ohms ("VL"), +13 dBm being 0.998 V; the
// smallest voltage the six decimals of the format can carry is 1 uV. Its
// output cannot be switched over the bus: "OUT" is not supported.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/sg_common.h"

namespace {

using sgdrv::Unit;

constexpr sgdrv::SettingRow kRows[] = {
    {"DBM", "AP%fDM", -127, 13, Unit::Dbm},           {"FREQ", "FR%fMZ", 0.1, 990, Unit::MHz},
    {"VRMS", "AP%fVL", 1e-6, 0.998, Unit::VoltsRms},  {"VOLTS", "AP%fVL", 1e-6, 0.998, Unit::VoltsRms},
    {"VPP", "AP%fVL", 1e-6, 0.998, Unit::VoltsRms},
};
constexpr sgdrv::Programmable kModel{"Hewlett-Packard 8656A", "hp8656a()", "AP-120DM,FR1MZ", kRows, {}};

}  // namespace

int16_t hp8656a(const char* command, double* result) { return sgdrv::run_programmable(kModel, command, result); }
