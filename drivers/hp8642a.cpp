// Hewlett-Packard 8642A synthesized signal generator.
//
// Limits (HP 8642A data sheet): 100 kHz to 1057.5 MHz; output +20 dBm to
// -140 dBm. Volts are rms into 50 ohms ("VL"), +20 dBm being 2.236 V; the
// smallest voltage the six decimals of the format can carry is 1 uV.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/sg_common.h"

namespace {

using sgdrv::Unit;

constexpr sgdrv::SettingRow kRows[] = {
    {"DBM", "AP%fDB", -140, 20, Unit::Dbm},           {"FREQ", "FR%fMZ", 0.1, 1057.5, Unit::MHz},
    {"VRMS", "AP%fVL", 1e-6, 2.236, Unit::VoltsRms},  {"VOLTS", "AP%fVL", 1e-6, 2.236, Unit::VoltsRms},
    {"VPP", "AP%fVL", 1e-6, 2.236, Unit::VoltsRms},
};
constexpr KeywordRow kOut[] = {{"ON", "R1"}, {"OFF", "R0"}};
constexpr sgdrv::Programmable kModel{"Hewlett-Packard 8642A", "hp8642a()", "AP-120DB,FR1MZ,APOF", kRows, kOut};

}  // namespace

int16_t hp8642a(const char* command, double* result) { return sgdrv::run_programmable(kModel, command, result); }
