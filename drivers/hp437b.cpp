// Hewlett-Packard 437B power meter.
//
// Its codes (HP 437B operating manual): "PR" preset, "LG"/"LN" log (dBm) or
// linear (watts) display, "RA" auto range, "RM<n>EN" range hold at range n,
// "FM<n>EN" filter of 2^n readings, "FR<f>MZ" the frequency whose factor
// the meter takes from its sensor table, "SE<n>EN" sensor table n, "ZE"
// zero, "CL<cf>EN" calibrate against the 1 mW reference with the
// reference factor, "OC1"/"OC0" the reference oscillator on/off, "TR1" one
// reading, answered as a plain number.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstdio>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "drivers/pm_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_misc.h"
#include "instruments/drvr_parse.h"

namespace {

constexpr KeywordRow kUnits[] = {{"DBM", "LG"}, {"WATTS", "LN"}, {"VRMS", "LN"}, {"VPP", "LN"}};
constexpr KeywordRow kRef[] = {{"ON", "OC1"}, {"OFF", "OC0"}};
// Zeroing and calibrating take some 10 s each.
constexpr double kSettle = 10;

constexpr pmdrv::Model kModel{"HP 437B PM", kUnits, kRef, "PR", "RA", "RM%dEN", "FM%dEN", 512, true,
                              pmdrv::CalFactor::Meter, "FR%fMZ", "SE%dEN", "ZE", kSettle, "TR1",
                              pmdrv::Reply::Number};

// CAL [reference factor in per cent, 100 unless given].
int16_t cal(const Words& w) {
    double cf = 100;
    if (w[1] && drv::number_arg(w, 1, "PM CAL", &cf) != 0) return -1;
    if (!(cf >= 1 && cf <= 150)) return err_exceed_range(cf, "CAL", "PM");
    char buf[32];
    std::snprintf(buf, sizeof buf, "CL%.1fEN", cf);
    if (instr_write(buf) != 0) return -1;
    wait_seconds(kSettle);
    return 0;
}

constexpr CommandRow kTable[] = {
    {"AVG", pmdrv::avg},     {"FREQ", pmdrv::freq}, {"MODE", pmdrv::mode},     {"RANGE", pmdrv::range},
    {"REF", pmdrv::ref},     {"RESET", pmdrv::reset}, {"SEND", pmdrv::send},   {"SENSOR", pmdrv::sensor},
    {"ZERO", pmdrv::zero},   {"CAL", cal},          {"NATIVE", native_command},
};

}  // namespace

int16_t hp437b(const char* command, double* result) {
    trace_driver("hp437b()");
    pmdrv::use(kModel, result);
    return run_driver("HP 437B", command, kTable);
}
