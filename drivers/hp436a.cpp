// Hewlett-Packard 436A power meter.
//
// Its codes (HP 436A operating manual): "D" dBm, "A" watts, "9" auto range,
// "1".."5" range held, "Z" zero, "T" one reading with settling; the reading
// comes as status (P valid, Q/S under range, R over range), range digit,
// mode letter and the value: "P1D-1234E-02" is -12.34 dBm, ended by CR and
// LF. Its calibration-factor and power-reference controls are on the front
// panel: the driver corrects the reading with the unit's sensor data, and
// "REF" is refused. It averages nothing over the bus: "AVG" readings are
// averaged by the driver.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/pm_common.h"
#include "executive/os_env.h"
#include "gpib/gpib.h"
#include "instruments/drvr_parse.h"

namespace {

constexpr KeywordRow kUnits[] = {{"DBM", "D"}, {"WATTS", "A"}, {"VRMS", "A"}, {"VPP", "A"}, {"WATT", "A"}};

constexpr pmdrv::Model kModel{"HP 436A PM", kUnits, {}, "9D", "9", "%d", nullptr, 100, false,
                              pmdrv::CalFactor::Driver, nullptr, nullptr, "Z", 5, "T", pmdrv::Reply::Hp436a};

constexpr CommandRow kTable[] = {
    {"AVG", pmdrv::avg},   {"FREQ", pmdrv::freq},   {"MODE", pmdrv::mode},   {"RANGE", pmdrv::range},
    {"REF", pmdrv::ref},   {"RESET", pmdrv::reset}, {"SEND", pmdrv::send},   {"SENSOR", pmdrv::sensor},
    {"ZERO", pmdrv::zero}, {"WATT", pmdrv::unit_keyword}, {"DBM", pmdrv::unit_keyword},
    {"NATIVE", native_command},
};

}  // namespace

int16_t hp436a(const char* command, double* result) {
    trace_driver("hp436a()");
    // Line feed as terminator but none appended, EOI with the last byte,
    // reads ending on the carriage return of its reply.
    gpib_configure(current_address(), 0x0A, 0x0D, 0, 1, 1);
    pmdrv::use(kModel, result);
    return run_driver("HP 436A", command, kTable);
}
