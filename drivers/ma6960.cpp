// Marconi 6960 RF power meter (with a 6910-series sensor, whose head holds
// its own calibration data).
//
// Its codes (Marconi 6960 operating manual): "IP" preset, "UN0,SR-" dBm and
// "UN1,SR-" watts (SR-: no service request), "AR1" auto range, "AR0,RG<n>"
// range n held, "AV<n>" average of n readings, "FR<f>MZ" the frequency whose
// factor the meter takes from the sensor head, "SE<n>" sensor input n,
// "ZE" zero, "PR1"/"PR0" the power reference on/off, "TR" one reading,
// answered as a plain number.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/pm_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"

namespace {

constexpr KeywordRow kUnits[] = {{"DBM", "UN0,SR-"}, {"WATTS", "UN1,SR-"}, {"VRMS", "UN1,SR-"}, {"VPP", "UN1,SR-"}};
constexpr KeywordRow kRef[] = {{"ON", "PR1"}, {"OFF", "PR0"}};

constexpr pmdrv::Model kModel{"MARCONI 6960 PM", kUnits, kRef, "IP", "AR1", "AR0,RG%d", "AV%d", 256, false,
                              pmdrv::CalFactor::Meter, "FR%fMZ", "SE%d", "ZE", 5, "TR", pmdrv::Reply::Number};

constexpr CommandRow kTable[] = {
    {"AVG", pmdrv::avg},   {"FREQ", pmdrv::freq},   {"MODE", pmdrv::mode}, {"RANGE", pmdrv::range},
    {"REF", pmdrv::ref},   {"RESET", pmdrv::reset}, {"SEND", pmdrv::send}, {"SENSOR", pmdrv::sensor},
    {"ZERO", pmdrv::zero}, {"NATIVE", native_command},
};

}  // namespace

int16_t ma6960(const char* command, double* result) {
    trace_driver("ma6960()");
    pmdrv::use(kModel, result);
    return run_driver("MARCONI 6960", command, kTable);
}
