// Wiltron 6700-series synthesized sweep generators (6722A, 6747A, 6759B),
// one driver for the three: level "L1" in dBm, CW frequency "CF1" in MHz,
// RF output "RF1"/"RF0". A level asked in volts is sent as its dBm into
// 50 ohms.
//
// Limits (Wiltron 6700-series data): 6722A 10 MHz to 8.6 GHz, 6747A
// 10 MHz to 20 GHz, 6759B 10 MHz to 26.5 GHz; the inventory name's suffix
// is the leveled output power option (+20 dBm, or +10 dBm for the 6759B);
// with the step attenuator the level goes down to -110 dBm.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstring>

#include "drivers/drivers.h"
#include "drivers/sg_common.h"
#include "instruments/classes.h"

namespace {

using sgdrv::Unit;

template <int MaxDbm, int MaxMhz>
struct Rows {
    static constexpr sgdrv::SettingRow kRows[] = {
        {"DBM", "L1%lfDM", -110, MaxDbm, Unit::Dbm},   {"FREQ", "CF1%lfMH", 10, MaxMhz, Unit::MHz},
        {"VRMS", "L1%lfDM", -110, MaxDbm, Unit::Dbm},  {"VOLTS", "L1%lfDM", -110, MaxDbm, Unit::Dbm},
        {"VPP", "L1%lfDM", -110, MaxDbm, Unit::Dbm},
    };
};
constexpr KeywordRow kOut[] = {{"ON", "RF1"}, {"OFF", "RF0"}};

// Reset: the preset, then the lowest level at the lowest frequency, RF off.
constexpr sgdrv::Programmable kModels[] = {
    {"WILTRON 6722A", "wt6700a()", "RST,L1-110.000000DM,CF110.000000MH,RF0", Rows<20, 8600>::kRows, kOut},
    {"WILTRON 6747A", "wt6700a()", "RST,L1-110.000000DM,CF110.000000MH,RF0", Rows<20, 20000>::kRows, kOut},
    {"WILTRON 6759B", "wt6700a()", "RST,L1-110.000000DM,CF110.000000MH,RF0", Rows<10, 26500>::kRows, kOut},
};

const sgdrv::Programmable& model() {
    const std::string& name = class_driver_name();
    if (name == "wt6747a20") return kModels[1];
    if (name == "wt6759b10") return kModels[2];
    return kModels[0];
}

}  // namespace

int16_t wt6700a(const char* command, double* result) { return sgdrv::run_programmable(model(), command, result); }
