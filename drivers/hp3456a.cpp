// HP 3456A digital voltmeter.
//
// Program codes as in the HP 3456A Operating and Programming Manual: "S0F1"
// DC volts, "S0F2" AC volts, "S0F4" 2-wire and "S0F5" 4-wire kilohms
// (shift off); "R1" auto range, "R2".."R9" the ranges 0.1 V .. 1000 V and
// 0.1 kohm .. 1000 Mohm; "Z1"/"Z0" auto-zero; "T1" internal, "T2" external,
// "T3" single trigger; "H" home; "SM" the service request mask (octal),
// "SO1"/"SO0" system output mode. Serial poll status byte: 0x04 data ready,
// 0x10 error, 0x80 overload.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr uint8_t kReady = 0x04;
constexpr uint8_t kError = 0x10;
constexpr uint8_t kOverload = 0x80;
constexpr int16_t kAuto = 1;
constexpr const char* kRestore = "SM000SO0";  // service requests off, system output off
constexpr double kOverReading = 1.9e9;

// Largest range of each function (HP 3456A data sheet: DC 1000 V, AC
// 1000 V range (700 V rms input), ohms 1000 Mohm).
struct Function {
    const char* name;
    const char* code;
    double largest;
    bool ohms;
};
constexpr Function kFunctions[] = {
    {"DCV", "S0F1", 1000.0, false},
    {"ACV", "S0F2", 1000.0, false},
    {"OHMS", "S0F4", 1.0e9, true},
    {"4OHMS", "S0F5", 1.0e9, true},
};

// Ranges in volts, or in kilohms for the ohms functions.
constexpr RangeRow kRanges[] = {
    {100000, 9}, {10000, 8}, {1000, 7}, {100, 6}, {10, 5}, {1, 4}, {0.1, 3}, {-1.0, 2},
};
// Full scale of the range codes 2..9.
constexpr double kFullScale[] = {0.1, 1, 10, 100, 1000, 10000, 100000, 1000000};
// Ohms test current of the range codes 2..9 (HP 3456A data sheet).
constexpr double kTestAmps[] = {0.001, 0.001, 0.0001, 0.00005, 0.000005, 0.0000005, 0.0000005, 0.0000005};

constexpr KeywordRow kAutoZero[] = {{"ON", "Z1"}, {"OFF", "Z0"}};
constexpr KeywordRow kTrigger[] = {{"INT", "T1"}, {"EXT", "T2"}, {"SINGLE", "T3"}};

struct State {
    double* result = nullptr;
    int16_t range = kAuto;
    std::string function = "DCV";
    std::string trigger = "T1";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

std::string quoted(const char* keyword) { return std::string("DMM '") + keyword + "'"; }

int16_t write_code(const char* format, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    return instr_write(buf);
}

int16_t auto_zero(const Words& w) { return drv::write_mapped(w, kAutoZero, quoted(w[0]).c_str()); }

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    const Function* f = function_of(w[1]);
    if (!f) return err_illegal_argument("DMM 'MODE'", w[1]);
    // AC volts has no 0.1 V range, and the volts functions end at 1000 V.
    if (g.range < 7 && g.range == 2 && f->name == std::string("ACV")) {
        if (instr_write("R3") != 0) return -1;
        g.range = 3;
    }
    if (g.range >= 7 && !f->ohms) {
        if (instr_write("R6") != 0) return -1;
        g.range = 6;
    }
    g.function = f->name;
    return instr_write(f->code);
}

int16_t range(const Words& w) {
    double value = 0;
    const int16_t asked = drv::range_request(w, g.function, nullptr, &value);
    if (asked < 0) return -1;
    if (asked == 1) {
        g.range = kAuto;
        return instr_write("R1");
    }
    const Function* f = function_of(g.function);
    if (value > f->largest) return err_over_range_value(value, "DMM", "RANGE");
    int16_t code = range_code(f->ohms ? value / 1000.0 : value, kRanges);
    if (g.function == "ACV" && code < 3) code = 3;
    g.range = code;
    return write_code("R%d", code);
}

int16_t range_query(const Words&) {
    if (g.range == kAuto) return err_text("DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    const Function* f = function_of(g.function);
    *g.result = kFullScale[g.range - 2] * (f->ohms ? 1000.0 : 1.0);
    return 0;
}

int16_t test_amps(const Words& w) {
    int16_t code = g.range;
    double ohms = 0;
    const int16_t given = drv::ohms_argument(w, &ohms);
    if (given < 0) return -1;
    if (given == 0) {
        if (ohms > 1e9) return err_over_range_value(ohms, "DMM", "TESTAMPS?");
        code = range_code(ohms / 1000.0, kRanges);
    } else if (code == kAuto) {
        return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS IN AUTORANGE");
    }
    *g.result = kTestAmps[code - 2];
    return 0;
}

int16_t trig(const Words& w) { return drv::write_mapped(w, kTrigger, "DMM 'TRIG'", nullptr, &g.trigger); }

int16_t reset(const Words&) {
    g.range = kAuto;
    g.function = "DCV";
    g.trigger = "T1";
    return instr_write("HS0F1R1Z0T1");
}

// Every way out restores the meter's service request mask.
int16_t send(const Words& w) {
    const double timeout = drv::send_timeout(w[1]);
    if (instr_write("SO1SM006") != 0) return -1;
    if (instr_write(g.trigger) != 0) {
        instr_write(kRestore);
        return -1;
    }
    const int16_t stb = drv::wait_status(timeout, kReady | kError | kOverload);
    if (stb < 0) {
        instr_write(kRestore);
        return -1;
    }
    if (stb & kError) {
        instr_write(kRestore);
        return err_internal("HP3456A DMM");
    }
    if (stb & kOverload) {
        instr_write(kRestore);
        *g.result = kOverReading;
        return err_over_ranged("HP3456A DMM");
    }
    if (stb == 0) {
        err_text("DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR DMM MEASUREMENT");
        instr_write(kRestore);
        return -1;
    }
    double value = 0;
    const int16_t r = instr_read_number(&value);
    if (r == 0) *g.result = value;
    if (instr_write(kRestore) != 0) return -1;
    return r;
}

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},       {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"NATIVE", native_command},
};

}  // namespace

int16_t hp3456a(const char* command, double* result) {
    trace_driver("hp3456a()");
    g.result = result;
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb & kError) return err_internal("HP 3456A DMM");
    return run_driver("HP 3456A", command, kTable);
}
