// The multimeter of the KOV 3780 oscilloscope.
//
// Its language: "DCV", "ACV", "DCA", "ACA", "LOOHMS" select the function in
// auto range, "<function> <value>" and "HIOHMS <value>" (ohms above 20 kohm)
// the range that holds the value, "<function> AUTO" auto range; "RQS?"
// answers "RQS ON" or "RQS OFF"; "RQS ON; OPC ON; DMMS?" takes a reading and
// asks for service with status 66 when it is done, the reading then waits as
// the reply. Status bytes 98 and 99: execution and internal error.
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
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr double kLowOhmsTop = 2e4;  // LOOHMS up to 20 kohm, HIOHMS above

// Functions and their ranges (full scale; 0: none). The 3780's DMM is a
// 3.5-digit meter: 500 V DC, 350 V AC, 20 Mohm, 2 A.
struct Function {
    const char* name;
    const char* code;
    double full_scale[6];
};
constexpr Function kFunctions[] = {
    {"DCV", "DCV", {0.2, 2, 20, 200, 500, 0}},
    {"ACV", "ACV", {0.2, 2, 20, 200, 350, 0}},
    {"OHMS", "LOOHMS", {200, 2e3, 2e4, 2e5, 2e6, 2e7}},
    {"DCA", "DCA", {0.2, 2, 0, 0, 0, 0}},
    {"ACA", "ACA", {0.2, 2, 0, 0, 0, 0}},
};

// Tolerance tables of the 3780's DMM: for a reading low <= v < high the
// lower and the upper tolerance, in percent of the reading (the 3780
// operator manual's DMM accuracy data).
constexpr SpecRow kDcvSpec[] = {{0, 0.2, -0.5, 0.5}, {0.2, 200, -0.25, 0.25}, {200, 500.000001, -0.3, 0.3}};
constexpr SpecRow kAcvSpec[] = {{0, 0.2, -2.0, 2.0}, {0.2, 350.000001, -1.0, 1.0}};
constexpr SpecRow kDcaSpec[] = {{0, 2.000001, -0.75, 0.75}};
constexpr SpecRow kAcaSpec[] = {{0, 2.000001, -1.5, 1.5}};
constexpr SpecRow kOhmSpec[] = {{0, 2e6, -0.5, 0.5}, {2e6, 2e7 * 1.000001, -1.0, 1.0}};

struct State {
    double* result = nullptr;
    int range = 0;  // 0 auto
    std::string function = "DCV";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

int range_for(const Function& f, double value) { return drv::range_for(f.full_scale, value); }

int16_t not_supported(const char* what) {
    return err_text("DRIVER ERROR-> %s COMMAND NOT SUPPORTED BY KOV 3780 DMM.", what);
}

int16_t auto_zero(const Words&) { return not_supported("AUTO ZERO"); }
int16_t trig(const Words&) { return not_supported("TRIGGER"); }
int16_t test_amps(const Words&) {
    return err_text("DRIVER ERROR-> TESTAMPS? COMMAND NOT SUPPORTED BY KOV 3780DMM.");
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    const Function* f = function_of(w[1]);
    if (!f) return err_illegal_argument("DMM 'MODE'", w[1]);
    g.function = f->name;
    g.range = 0;
    return instr_write(f->code);
}

int16_t range(const Words& w) {
    const Function& f = *function_of(g.function);
    double value = 0;
    const int16_t asked = drv::range_request(w, g.function, nullptr, &value);
    if (asked < 0) return -1;
    if (asked == 1) {
        g.range = 0;
        return instr_write(std::string(f.code) + " AUTO");
    }
    const int r = range_for(f, value);
    if (r == 0) return err_over_range_value(value, "DMM", "RANGE");
    g.range = r;
    if (g.function == "OHMS") return instr_write(std::string(value > kLowOhmsTop ? "HIOHMS " : "LOOHMS ") + w[1]);
    return instr_write(std::string(f.code) + " " + w[1]);
}

int16_t range_query(const Words&) {
    if (g.range == 0) return err_text("DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    *g.result = function_of(g.function)->full_scale[g.range - 1];
    return 0;
}

int16_t reset(const Words&) {
    g.function = "DCV";
    g.range = 0;
    return instr_write("DCV");
}

int16_t send(const Words& w) { return drv::kov3780_reading("DMMS?", drv::send_timeout(w[1]), g.result); }

// "<function> <value> HIGH|LOW": a figure of the tolerance tables.
int16_t tolerance(const Words& w, std::span<const SpecRow> table) {
    return drv::spec_keyword(w, "DM", table, g.result, true);
}

int16_t dcv(const Words& w) { return tolerance(w, kDcvSpec); }
int16_t acv(const Words& w) { return tolerance(w, kAcvSpec); }
int16_t dca(const Words& w) { return tolerance(w, kDcaSpec); }
int16_t aca(const Words& w) { return tolerance(w, kAcaSpec); }
int16_t ohm(const Words& w) { return tolerance(w, kOhmSpec); }

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},     {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"DCV", dcv},            {"ACV", acv},       {"DCA", dca},
    {"ACA", aca},        {"OHM", ohm},            {"NATIVE", native_command},
};

}  // namespace

int16_t dm3780(const char* command, double* result) {
    trace_driver("dm3780()");
    g.result = result;
    return run_driver("KOV 3780 DMM", command, kTable);
}
