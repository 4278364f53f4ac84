// Hughes 47770H power meter.
//
// Its codes: "I" initialize, "B" dBm and "P" watts, "A" auto range, "G<n>"
// range n held, "N<n>" average of n readings, "K<cf>" the sensor's
// calibration factor in per cent (the driver takes it from the sensor data
// of the unit for the frequency asked), "Z" zero, "R1"/"R0" the 1 mW
// reference output on/off, "T" one reading, answered as a plain number.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/pm_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"

namespace {

constexpr KeywordRow kUnits[] = {{"DBM", "B"}, {"WATTS", "P"}, {"VRMS", "P"}, {"VPP", "P"}};
constexpr KeywordRow kRef[] = {{"ON", "R1"}, {"OFF", "R0"}};

constexpr pmdrv::Model kModel{"HUGHES 47770H PM", kUnits, kRef, "I", "A", "G%d", "N%d", 99, false,
                              pmdrv::CalFactor::Sent, "K%.1f", nullptr, "Z", 5, "T", pmdrv::Reply::Number};

constexpr CommandRow kTable[] = {
    {"AVG", pmdrv::avg},   {"FREQ", pmdrv::freq},   {"MODE", pmdrv::mode}, {"RANGE", pmdrv::range},
    {"REF", pmdrv::ref},   {"RESET", pmdrv::reset}, {"SEND", pmdrv::send}, {"SENSOR", pmdrv::sensor},
    {"ZERO", pmdrv::zero}, {"NATIVE", native_command},
};

}  // namespace

int16_t hu47770h(const char* command, double* result) {
    trace_driver("hu47770h()");
    pmdrv::use(kModel, result);
    return run_driver("HUGHES 47770H", command, kTable);
}
