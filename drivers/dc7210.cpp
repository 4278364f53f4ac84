// KOV DC7210 universal counter (the maker's own): inputs A and B (1 MOhm or
// 50 ohms, AC or DC, x1 or x10, a trigger level and slope each) and the
// prescaled input C to 1.3 GHz.
//
// Its language: "FUNC FREQ|PER|WIDTH|RATIO|TINT|TOTAL", "ATT <ch>,1|10",
// "AUTO ON|OFF" (trigger levels at 50 % of the signal), "AVG <n>", "CLR",
// "COUP <ch>,AC|DC", "DIFF ON|OFF" (input A taken against B),
// "LEV <ch>,<volts>", "PRE ON|OFF" (input C), "SLO <ch>,POS|NEG",
// "TERM <ch>,50|1M", "START"/"STOP" (the totalize gate), "INIT";
// "AMPL? <ch>" answers the input's peak-to-peak volts, "READ?" the last
// reading; "OPC ON;SEND" gates a reading and asks for service with status
// 66 when it is done. Status 97/98 after a refused string, 102 when the
// input overloads.
//
// Figures (the maker's data sheet): 0.001 Hz to 200 MHz on A and B,
// 100 MHz to 1.3 GHz on C; trigger levels +-5 V (x1), +-50 V (x10); 1 to
// 10000 averages; time base 0.1 ppm; 9 digits in a 1 s gate.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <string>

#include "config/config.h"
#include "drivers/counter_common.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr double kTimebase = 1e-7;    // fraction of the reading
constexpr double kResolution = 1e-9;  // fraction of the reading, 1 s gate

constexpr dcdrv::Model kModel{"ATT %s,%s", "COUP %s,%s", "SLO %s,%s", "POS", "NEG", "TERM %s,%s",
                              "LEV %s,%f", "AVG %.0f", "AMPL? %s", "AUTO %s", 10000};

constexpr KeywordRow kModes[] = {
    {"FREQ", "FUNC FREQ"},   {"PERIOD", "FUNC PER"}, {"WIDTH", "FUNC WIDTH"},
    {"RATIO", "FUNC RATIO"}, {"TINT", "FUNC TINT"},  {"TOTAL", "FUNC TOTAL"},
};
constexpr KeywordRow kDiff[] = {{"ON", "DIFF ON"}, {"OFF", "DIFF OFF"}};
constexpr KeywordRow kPrescale[] = {{"ON", "PRE ON"}, {"OFF", "PRE OFF"}};

int16_t mode(const Words& w) { return drv::write_mapped(w, kModes, "DC MODE"); }
int16_t diff(const Words& w) { return drv::write_mapped(w, kDiff, "DC DIFF"); }
int16_t prescale(const Words& w) { return drv::write_mapped(w, kPrescale, "DC PRESCALE"); }

int16_t read(const Words&) { return instr_query_number("READ?", dcdrv::result()); }

// READY?: 1 when a reading is done (status 66), 0 while the gate is open.
int16_t ready(const Words&) {
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == drv::KOV_COMMAND_ERROR || stb == drv::KOV_EXECUTION_ERROR) return err_internal("DC7210 COUNTER");
    *dcdrv::result() = stb == drv::KOV_COMPLETE ? 1 : 0;
    return 0;
}

int16_t send(const Words& w) {
    return drv::kov_reading("DC7210 COUNTER", false, drv::send_timeout(w[1]), dcdrv::result(),
                            "DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR COUNTER READING");
}

// ACCURACY: the uncertainty of the last reading (time base and the
// resolution of a 1 s gate), in the reading's unit.
int16_t accuracy(const Words&) {
    double r = 0;
    if (instr_query_number("READ?", &r) != 0) return -1;
    *dcdrv::result() = std::fabs(r) * (kTimebase + kResolution);
    return 0;
}

int16_t clear(const Words&) { return instr_write("CLR"); }
int16_t start(const Words&) { return instr_write("START"); }
int16_t stop(const Words&) { return instr_write("STOP"); }
int16_t reset(const Words&) {
    dcdrv::reset_inputs();
    return instr_write("INIT");
}

constexpr CommandRow kTable[] = {
    {"ACCURACY", accuracy},  {"AMPL", dcdrv::ampl},  {"ATT", dcdrv::att},   {"AUTO", dcdrv::automatic},
    {"AVGS", dcdrv::avgs},   {"CLEAR", clear},       {"COUP", dcdrv::coup}, {"DIFF", diff},
    {"LEVEL", dcdrv::level}, {"MODE", mode},         {"PRESCALE", prescale}, {"READ", read},
    {"READY?", ready},       {"RESET", reset},       {"SEND", send},        {"SLOPE", dcdrv::slope},
    {"START", start},        {"STOP", stop},         {"TERM", dcdrv::term}, {"NATIVE", native_command},
};

}  // namespace

int16_t dc7210(const char* command, double* result) {
    trace_driver("dc7210()");
    dcdrv::use(kModel, result);
    return run_driver("KOV DC7210", command, kTable);
}
