// HP 3478A multimeter.
//
// Program codes as in the HP 3478A Operating Manual: "F1".."F6" DC volts, AC
// volts, 2-wire ohms, 4-wire ohms, DC amps, AC amps; "RA" auto range and
// "R-2".."R7" the range whose full scale is 3 x 10^n (30 mV .. 300 V, 30 ohm
// .. 30 Mohm, 300 mA and 3 A); "Z1"/"Z0" auto-zero; "T1" internal, "T2"
// external, "T3" single trigger; "H1" home to DC volts; "M" the service
// request mask (octal, "M11": data ready and error). Status byte: 0x01 data
// ready, 0x08 error.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "gpib/gpib.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr uint8_t kReady = 0x01;
constexpr uint8_t kError = 0x08;
constexpr int16_t kAuto = 10;  // range state of auto range

// Ranges per function (HP 3478A data sheet): the exponent n of the full
// scale 3 x 10^n, lowest and highest.
struct Function {
    const char* name;
    const char* code;
    int16_t lowest, highest;
    bool ohms;
};
constexpr Function kFunctions[] = {
    {"DCV", "F1", -2, 2, false},  // 30 mV .. 300 V
    {"ACV", "F2", -1, 2, false},  // 300 mV .. 300 V
    {"OHMS", "F3", 1, 7, true},   // 30 ohm .. 30 Mohm
    {"4OHMS", "F4", 1, 7, true},
    {"DCA", "F5", -1, 0, false},  // 300 mA, 3 A
    {"ACA", "F6", -1, 0, false},
};

// Ohms test current of the ranges 30 ohm .. 30 Mohm (HP 3478A
// data sheet, current through the unknown).
constexpr double kTestAmps[] = {1e-3, 1e-3, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};

constexpr KeywordRow kAutoZero[] = {{"ON", "Z1"}, {"OFF", "Z0"}};
constexpr KeywordRow kTrigger[] = {{"INT", "T1"}, {"EXT", "T2"}, {"SINGLE", "T3"}};

struct State {
    double* result = nullptr;
    int16_t range = kAuto;
    std::string function = "DCV";
    std::string trigger = "T1";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

// The smallest range of the function whose full scale holds the value.
int16_t range_for(const Function& f, double value) {
    int16_t n = f.lowest;
    while (n < f.highest && 3.0 * std::pow(10.0, n) < value) ++n;
    return n;
}

int16_t auto_zero(const Words& w) {
    return drv::write_mapped(w, kAutoZero, (std::string("DMM '") + w[0] + "'").c_str());
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    const Function* f = function_of(w[1]);
    if (!f) return err_illegal_argument("DMM 'MODE'", w[1]);
    g.function = f->name;
    // A fixed range the new function does not have becomes auto range.
    if (g.range != kAuto && (g.range < f->lowest || g.range > f->highest)) g.range = kAuto;
    return instr_write(f->code);
}

int16_t range(const Words& w) {
    double value = 0;
    const int16_t asked =
        drv::range_request(w, g.function, "DRIVER ERROR-> NO MODE GIVEN FOR DMM RANGE COMMAND", &value);
    if (asked < 0) return -1;
    if (asked == 1) {
        g.range = kAuto;
        return instr_write("RA");
    }
    const Function* f = function_of(g.function);
    if (value > 3.0 * std::pow(10.0, f->highest)) return err_over_range_value(value, "DMM", "RANGE");
    g.range = range_for(*f, value);
    char buf[8];
    std::snprintf(buf, sizeof buf, "R%d", g.range);
    return instr_write(buf);
}

int16_t range_query(const Words&) {
    if (g.range == kAuto) return err_text("DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    *g.result = 3.0 * std::pow(10.0, g.range);
    return 0;
}

int16_t test_amps(const Words& w) {
    const Function& ohms = *function_of("OHMS");
    int16_t n = g.range;
    double value = 0;
    const int16_t given = drv::ohms_argument(w, &value);
    if (given < 0) return -1;
    if (given == 0) {
        if (value > 3.0e7) return err_over_range_value(value, "DMM", "TESTAMPS?");
        n = range_for(ohms, value);
    } else if (n == kAuto) {
        return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS IN AUTORANGE");
    }
    if (n < ohms.lowest || n > ohms.highest)
        return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS NOT ON AN OHMS RANGE");
    *g.result = kTestAmps[n - ohms.lowest];
    return 0;
}

int16_t trig(const Words& w) { return drv::write_mapped(w, kTrigger, "DMM 'TRIG'", nullptr, &g.trigger); }

int16_t reset(const Words&) {
    g.range = kAuto;
    g.function = "DCV";
    g.trigger = "T1";
    if (instr_write("H1") != 0) return -1;
    return instr_write("T1");
}

int16_t send(const Words& w) {
    const double timeout = drv::send_timeout(w[1]);
    if (instr_write("M11") != 0) return -1;
    if (g.trigger != "T1" && gpib_trigger(current_address()) < 0) {
        instr_no_response();
        return -1;
    }
    const int16_t stb = drv::wait_status(timeout, kReady | kError);
    if (stb < 0) return -1;
    if (stb & kError) return err_internal("HP 3478A DMM");
    if (stb == 0) return err_text("DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR DMM MEASUREMENT");
    return instr_read_number(g.result);
}

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},       {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"NATIVE", native_command},
};

}  // namespace

int16_t hp3478a(const char* command, double* result) {
    trace_driver("hp3478a()");
    g.result = result;
    return run_driver("HP 3478A", command, kTable);
}
