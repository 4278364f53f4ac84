// Fluke 8840A and 8842A multimeters.
//
// Commands as in the Fluke 8840A/8842A Instruction Manuals: "F1".."F6" DC
// volts, AC volts, 2-wire kilohms, 4-wire kilohms, DC mA, AC mA; "R0" auto
// range, "R1".."R6" the ranges below; "T0" continuous, "T1" external
// trigger, "?" a trigger; "N<n>P1" puts the service request mask (1 over
// range, 16 data available, 32 any error); "*" resets to the power-on
// state; "G0" answers the configuration as four digits: function, range,
// reading rate, trigger mode. The status byte carries the same bits as the
// mask.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_misc.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr uint8_t kOverRange = 0x01;
constexpr uint8_t kReady = 0x10;
constexpr uint8_t kError = 0x20;
constexpr int16_t kAuto = 0;
constexpr double kOverReading = 1.9e9;
// The meter is ready for commands again this long after "*" (the power-on
// self-test is skipped on a reset).
constexpr double kResetSeconds = 1.0;

// Range tables of the 8840A/8842A data sheets: full scale of R1..R6
// (0: the function has no such range). Volts; ohms; amperes.
struct Function {
    const char* name;
    const char* code;
    char digit;                // the function digit of G0
    double full_scale[6];
};
constexpr Function kFunctions[] = {
    {"DCV", "F1", '1', {0.2, 2, 20, 200, 1000, 0}},
    {"ACV", "F2", '2', {0.2, 2, 20, 200, 700, 0}},
    {"OHMS", "F3", '3', {200, 2e3, 2e4, 2e5, 2e6, 2e7}},
    {"4OHMS", "F4", '4', {200, 2e3, 2e4, 2e5, 2e6, 2e7}},
    {"DCA", "F5", '5', {0, 0, 0, 0.2, 2, 0}},
    {"ACA", "F6", '6', {0, 0, 0, 0.2, 2, 0}},
};
// Ohms test current of R1..R6 (current through the unknown).
constexpr double kTestAmps[] = {1e-3, 1e-3, 1e-4, 1e-5, 5e-6, 5e-7};

constexpr KeywordRow kTrigger[] = {{"INT", "T0"}, {"EXT", "T1"}, {"SINGLE", "T1?"}};

struct State {
    double* result = nullptr;
    int16_t range = kAuto;
    std::string function = "DCV";
    std::string trigger = "T0";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

int16_t range_for(const Function& f, double value) { return static_cast<int16_t>(drv::range_for(f.full_scale, value)); }

// The function and range the meter reports ("G0").
int16_t configuration(const Function** f, int16_t* r) {
    char reply[256];
    if (instr_query("G0", reply) != 0) return -1;
    const char* p = reply;
    while (*p == ' ') ++p;
    const Function* found = nullptr;
    for (const Function& x : kFunctions)
        if (p[0] == x.digit) found = &x;
    if (!found || p[1] < '1' || p[1] > '6' || found->full_scale[p[1] - '1'] == 0)
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM DMM");
    *f = found;
    *r = static_cast<int16_t>(p[1] - '0');
    return 0;
}

int16_t auto_zero(const Words&) {
    return err_text("DRIVER ERROR-> AUTO ZERO COMMAND NOT SUPPORTED BY THE FLUKE DMM.");
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    const Function* f = function_of(w[1]);
    if (!f) return err_illegal_argument("DMM 'MODE'", w[1]);
    g.function = f->name;
    if (g.range != kAuto && f->full_scale[g.range - 1] == 0) g.range = kAuto;
    return instr_write(f->code);
}

int16_t range(const Words& w) {
    double value = 0;
    const int16_t asked =
        drv::range_request(w, g.function, "DRIVER ERROR-> NO UNITS GIVEN FOR DMM RANGE COMMAND", &value);
    if (asked < 0) return -1;
    if (asked == 1) {
        g.range = kAuto;
        return instr_write("R0");
    }
    const Function& f = *function_of(g.function);
    const int16_t r = range_for(f, value);
    if (r == 0) return err_over_range_value(value, "DMM", "RANGE");
    g.range = r;
    char buf[8];
    std::snprintf(buf, sizeof buf, "R%d", r);
    return instr_write(buf);
}

int16_t range_query(const Words&) {
    const Function* f = nullptr;
    int16_t r = 0;
    if (configuration(&f, &r) != 0) return -1;
    *g.result = f->full_scale[r - 1];
    return 0;
}

int16_t test_amps(const Words& w) {
    int16_t r = 0;
    double ohms = 0;
    const int16_t given = drv::ohms_argument(w, &ohms);
    if (given < 0) return -1;
    if (given == 0) {
        r = range_for(*function_of("OHMS"), ohms);
        if (r == 0) return err_over_range_value(ohms, "DMM", "TESTAMPS?");
    } else {
        const Function* f = nullptr;
        if (configuration(&f, &r) != 0) return -1;
        if (f->digit != '3' && f->digit != '4')
            return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS NOT IN OHMS");
    }
    *g.result = kTestAmps[r - 1];
    return 0;
}

int16_t trig(const Words& w) { return drv::write_mapped(w, kTrigger, "DMM 'TRIG'", nullptr, &g.trigger); }

int16_t reset(const Words&) {
    g.range = kAuto;
    g.function = "DCV";
    g.trigger = "T0";
    if (instr_write("*") != 0) return -1;
    wait_seconds(kResetSeconds);
    return 0;
}

int16_t send(const Words& w) {
    const double timeout = drv::send_timeout(w[1]);
    if (instr_write("N16P1?") != 0) return -1;
    const int16_t stb = drv::wait_status(timeout, kOverRange | kReady | kError);
    if (stb < 0) return -1;
    if (stb & kOverRange) {
        instr_write("N0P1");
        *g.result = kOverReading;
        return err_over_ranged("DMM");
    }
    if (stb & kError) {
        instr_write("N0P1");
        return err_internal("FLUKE DMM");
    }
    if (stb == 0) {
        err_text("DRIVER ERROR-> TIMEOUT OCCURED WHILE WAITING FOR DMM READING");
        instr_write("N0P1");
        return -1;
    }
    const int16_t r = instr_read_number(g.result);
    if (instr_write("N0P1") != 0) return -1;
    return r;
}

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},       {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"NATIVE", native_command},
};

}  // namespace

int16_t fl8840a(const char* command, double* result) {
    trace_driver("fl8840a()");
    g.result = result;
    return run_driver("Fluke 8840a", command, kTable);
}
