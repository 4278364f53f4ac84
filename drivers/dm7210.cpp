// KOV DM7210 multimeter (the maker's own 4.5-digit meter).
//
// Its language: "DCV", "ACV", "OHMS" select the function in auto range,
// "<function> <value>" the range that holds the value, "<function> AUTO"
// auto range; "FUNCT?" answers "FUNCT <function>"; "MODE RUN" reads
// continuously, "MODE TRIG" on "SEND"; "OPC ON" asks for service with
// status 66 when a reading is done; "INIT" resets. Status bytes: 66 done,
// 97 command error, 98 execution error, 102 over range.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_misc.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr const char* kLabel = "KOV DM7210";
constexpr double kResetSeconds = 0.5;

// Ranges (full scale) of the DM7210; the last one is the largest the meter
// takes: 1000 V DC, 700 V AC, 20 Mohm.
struct Function {
    const char* name;
    double full_scale[6];
};
constexpr Function kFunctions[] = {
    {"DCV", {0.2, 2, 20, 200, 1000, 0}},
    {"ACV", {0.2, 2, 20, 200, 700, 0}},
    {"OHMS", {200, 2e3, 2e4, 2e5, 2e6, 2e7}},
};
// Ohms test current of each ohms range.
constexpr double kTestAmps[] = {1e-3, 1e-3, 1e-4, 1e-5, 5e-6, 5e-7};

constexpr KeywordRow kTrigger[] = {{"INT", "MODE RUN"}, {"EXT", "MODE TRIG"}, {"SINGLE", "MODE TRIG"}};

struct State {
    double* result = nullptr;
    int range = 0;  // 0: auto; else 1.. of the function's table
    std::string function = "DCV";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

int range_for(const Function& f, double value) { return drv::range_for(f.full_scale, value); }

// The function the meter is in ("FUNCT?").
int16_t meter_function(std::string* name) {
    char reply[256];
    if (instr_query("FUNCT?", reply) != 0) return -1;
    char word[16] = "", fn[16] = "";
    if (std::sscanf(reply, "%15s %15s", word, fn) != 2 || std::strcmp(word, "FUNCT") != 0 || !function_of(fn))
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM DMM");
    *name = fn;
    return 0;
}

int16_t auto_zero(const Words&) {
    return err_text("DRIVER ERROR-> AUTO ZERO COMMAND IS NOT SUPPORTED BY KOV DM7210");
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    if (!function_of(w[1])) return err_illegal_argument("DMM 'MODE'", w[1]);
    g.function = w[1];
    g.range = 0;
    return instr_write(w[1]);
}

int16_t range(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'RANGE'");
    std::string fn;
    if (meter_function(&fn) != 0) return -1;
    g.function = fn;
    double value = 0;
    const int16_t asked = drv::range_request(w, fn, nullptr, &value);
    if (asked < 0) return -1;
    if (asked == 1) {
        g.range = 0;
        return instr_write(fn + " AUTO");
    }
    const int r = range_for(*function_of(fn), value);
    if (r == 0) return err_text("DRIVER ERROR-> OVER_RANGE VALUE '%s' IS GIVEN FOR 'DMM RANGE'.", w[1]);
    g.range = r;
    return instr_write(fn + " " + w[1]);
}

int16_t range_query(const Words&) {
    if (g.range == 0) return err_text("DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    *g.result = function_of(g.function)->full_scale[g.range - 1];
    return 0;
}

int16_t test_amps(const Words& w) {
    int r = g.range;
    double ohms = 0;
    const int16_t given = drv::ohms_argument(w, &ohms);
    if (given < 0) return -1;
    if (given == 0) {
        r = range_for(*function_of("OHMS"), ohms);
        if (r == 0) return err_over_range_value(ohms, "DMM", "TESTAMPS?");
    } else if (r == 0) {
        return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS IN AUTORANGE");
    } else if (g.function != "OHMS") {
        return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS NOT IN OHMS");
    }
    *g.result = kTestAmps[r - 1];
    return 0;
}

int16_t trig(const Words& w) { return drv::write_mapped(w, kTrigger, "DMM 'TRIG'"); }

int16_t reset(const Words&) {
    g.range = 0;
    g.function = "DCV";
    if (instr_write("INIT") != 0) return -1;
    wait_seconds(kResetSeconds);
    return 0;
}

int16_t send(const Words& w) { return drv::kov_reading(kLabel, true, drv::send_timeout(w[1]), g.result); }

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},       {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"NATIVE", native_command},
};

}  // namespace

int16_t dm7210(const char* command, double* result) {
    trace_driver("dm7210()");
    g.result = result;
    return run_driver(kLabel, command, kTable);
}
