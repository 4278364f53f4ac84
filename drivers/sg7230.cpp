// KOV SG 7230 leveled sine generator: "FRE %f" in hertz, "AMP %f" in volts
// rms into 50 ohms or "AMP %f:DBM", "OUT ON"/"OUT OFF", "INIT".
//
// Limits (the maker's data sheet): 10 kHz to 1.1 GHz; 1 mV to 2 V rms,
// -47 dBm to +19 dBm. "ACCURACY" stores the level accuracy, in per cent of
// the level, of the last setting sent: 1.5 % to 100 MHz, 2.5 % to 500 MHz,
// 4 % to 1.1 GHz (one more per cent below -20 dBm).
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>

#include "drivers/drivers.h"
#include "drivers/sg_common.h"

namespace {

using sgdrv::Unit;

constexpr sgdrv::SettingRow kRows[] = {
    {"DBM", "AMP %f:DBM", -47, 19, Unit::Dbm},      {"FREQ", "FRE %f", 10e3, 1.1e9, Unit::Hz},
    {"VRMS", "AMP %f", 0.001, 2, Unit::VoltsRms},   {"VOLTS", "AMP %f", 0.001, 2, Unit::VoltsRms},
    {"VPP", "AMP %f", 0.001, 2, Unit::VoltsRms},
};
constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

constexpr SpecRow kAccuracy[] = {
    {10e3, 100e6, 1.5, 2.5}, {100e6, 500e6, 2.5, 3.5}, {500e6, 1.1e9 + 1, 4.0, 5.0}, {-1.0, 0, 0, 0},
};

// The first figure for a level from -20 dBm up, the second below it.
int16_t accuracy(const Words&) {
    const double f = sgdrv::last_frequency_hz();
    const double v = sgdrv::last_level_vrms();
    if (f <= 0 || v <= 0) return err_text("DRIVER ERROR-> SG ACCURACY NEEDS A FREQUENCY AND A LEVEL SET FIRST");
    const int which = vpp_to_dbm(v * 2.8284271) < -20 ? 2 : 1;
    return spec_value("SG", "ACCURACY", f, which, kAccuracy, sgdrv::programmable_result());
}

constexpr CommandRow kExtra[] = {{"ACCURACY", accuracy}};
constexpr sgdrv::Programmable kModel{"SG 7230", "sg7230()", "INIT", kRows, kOut, kExtra};

}  // namespace

int16_t sg7230(const char* command, double* result) { return sgdrv::run_programmable(kModel, command, result); }
