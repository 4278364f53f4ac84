// KOV DM7310 multimeter (the maker's own 5.5-digit meter, 200 000 counts).
//
// Its language: "FUNC <DCV|ACV|OHMS|DCA|ACA>"; "RANGE 0" auto, "RANGE <n>"
// range n of the function (1 the lowest); "func?" answers "FUNC <function>",
// "range?" "RANGE <digit>", "SET?" "FUNC <function>;RANGE <digit>", "DATA?"
// the last reading; "MODE RUN"/"MODE TRIG"; "OPC ON;SEND" reads and asks
// for service with status 66 when done; "INIT" resets. Status bytes as the
// DM7210: 66 done, 97/98 errors, 102 over range.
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

constexpr const char* kLabel = "KOV DM7310";
constexpr double kResetSeconds = 0.5;
constexpr double kCounts = 200000;  // counts of full scale

// Ranges (full scale) per function; the largest: 1000 V DC, 500 V AC,
// 20 Mohm, 2 A.
struct Function {
    const char* name;
    double full_scale[6];
};
constexpr Function kFunctions[] = {
    {"DCV", {0.2, 2, 20, 200, 1000, 0}},
    {"ACV", {0.2, 2, 20, 200, 500, 0}},
    {"OHMS", {200, 2e3, 2e4, 2e5, 2e6, 2e7}},
    {"DCA", {2e-4, 2e-3, 2e-2, 0.2, 2, 0}},
    {"ACA", {2e-4, 2e-3, 2e-2, 0.2, 2, 0}},
};
constexpr double kTestAmps[] = {1e-3, 1e-3, 1e-4, 1e-5, 5e-6, 5e-7};

// One-year accuracy, +-(percent of reading + counts), of a 5.5-digit bench
// meter of this class (the figures of the Fluke 8842A Instruction Manual,
// section 1, which the DM7310 matches). DC and ohms per range.
struct Accuracy {
    double percent, counts;
};
constexpr Accuracy kDcv[] = {{0.005, 3}, {0.004, 2}, {0.004, 2}, {0.004, 2}, {0.005, 2}, {0, 0}};
constexpr Accuracy kOhms[] = {{0.007, 3}, {0.007, 2}, {0.007, 2}, {0.007, 2}, {0.015, 3}, {0.06, 3}};
constexpr Accuracy kDca[] = {{0.04, 40}, {0.04, 40}, {0.04, 40}, {0.04, 40}, {0.08, 10}, {0, 0}};
// AC by frequency band (low <= f < high), every range alike.
struct Band {
    double low, high;
    Accuracy a;
};
constexpr Band kAcv[] = {
    {20, 45, {1.0, 100}},      {45, 10e3, {0.16, 100}},   {10e3, 20e3, {0.25, 100}},
    {20e3, 50e3, {0.5, 100}},  {50e3, 100e3, {2.0, 200}},
};
constexpr Band kAca[] = {{20, 45, {2.0, 300}}, {45, 2e3, {0.6, 300}}};

constexpr KeywordRow kTrigger[] = {{"INT", "MODE RUN"}, {"EXT", "MODE TRIG"}, {"SINGLE", "MODE TRIG"}};

struct State {
    double* result = nullptr;
    std::string function = "DCV";
} g;

const Function* function_of(const std::string& name) { return drv::named<Function>(kFunctions, name); }

int range_for(const Function& f, double value) { return drv::range_for(f.full_scale, value); }

// The word after `key` and a blank in a reply ("FUNC DCV;RANGE 3").
std::string field(const char* reply, const char* key) {
    const char* p = std::strstr(reply, key);
    if (!p) return {};
    p += std::strlen(key);
    if (*p != ' ') return {};
    ++p;
    std::string v;
    while (*p && *p != ';' && *p != ' ' && *p != '\r' && *p != '\n') v += *p++;
    return v;
}

int16_t unexpected() { return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM DMM"); }

// The meter's function and range (0 auto) from a reply that holds
// "FUNC <function>" and "RANGE <digit>".
int16_t setting_of(const char* reply, const Function** f, int* range) {
    *f = function_of(field(reply, "FUNC"));
    const std::string r = field(reply, "RANGE");
    if (!*f || r.size() != 1 || r[0] < '0' || r[0] > '6') return unexpected();
    *range = r[0] - '0';
    if (*range > 0 && (*f)->full_scale[*range - 1] == 0) return unexpected();
    return 0;
}

int16_t meter_setting(const Function** f, int* range) {
    char fn[256], rg[256];
    if (instr_query("func?", fn) != 0 || instr_query("range?", rg) != 0) return -1;
    const std::string both = std::string(fn) + ";" + rg;
    return setting_of(both.c_str(), f, range);
}

int16_t auto_zero(const Words&) {
    return err_text("DRIVER ERROR-> AUTO ZERO COMMAND IS NOT SUPPORTED BY KOV DM7310.");
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("DMM 'MODE'");
    if (!function_of(w[1])) return err_illegal_argument("DMM 'MODE'", w[1]);
    g.function = w[1];
    return instr_write(std::string("FUNC ") + w[1]);
}

int16_t range(const Words& w) {
    double value = 0;
    const int16_t asked = drv::range_request(w, g.function, nullptr, &value);
    if (asked < 0) return -1;
    if (asked == 1) return instr_write("RANGE 0");
    const int r = range_for(*function_of(g.function), value);
    if (r == 0) return err_over_range_value(value, "DMM", "RANGE");
    char buf[16];
    std::snprintf(buf, sizeof buf, "RANGE %d", r);
    return instr_write(buf);
}

int16_t range_query(const Words&) {
    const Function* f = nullptr;
    int r = 0;
    if (meter_setting(&f, &r) != 0) return -1;
    if (r == 0) return err_text("DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    *g.result = f->full_scale[r - 1];
    return 0;
}

int16_t test_amps(const Words& w) {
    int r = 0;
    double ohms = 0;
    const int16_t given = drv::ohms_argument(w, &ohms);
    if (given < 0) return -1;
    if (given == 0) {
        r = range_for(*function_of("OHMS"), ohms);
        if (r == 0) return err_over_range_value(ohms, "DMM", "TESTAMPS?");
    } else {
        const Function* f = nullptr;
        if (meter_setting(&f, &r) != 0) return -1;
        if (r == 0) return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS IN AUTORANGE");
        if (std::strcmp(f->name, "OHMS") != 0)
            return err_text("DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS NOT IN OHMS");
    }
    *g.result = kTestAmps[r - 1];
    return 0;
}

int16_t trig(const Words& w) { return drv::write_mapped(w, kTrigger, "DMM 'TRIG'"); }

int16_t reset(const Words&) {
    g.function = "DCV";
    if (instr_write("INIT") != 0) return -1;
    wait_seconds(kResetSeconds);
    return 0;
}

int16_t send(const Words& w) { return drv::kov_reading(kLabel, false, drv::send_timeout(w[1]), g.result); }

const Accuracy* band_of(std::span<const Band> bands, double f) {
    for (const Band& b : bands)
        if (b.low <= f && f < b.high) return &b.a;
    return nullptr;
}

// "ACCURACY <units> [<AC|DC> [<frequency> HZ]]": the meter's accuracy for
// its present reading.
int16_t accuracy(const Words& w) {
    if (!w[1]) return err_no_argument("DM ACCURACY <UNITS>");
    const int16_t units = unit_code(w[1]);
    if (units < 0) return -1;
    std::string wanted;
    double frequency = 0;
    if (units == UNIT_VOLT || units == UNIT_AMP) {
        const bool volts = units == UNIT_VOLT;
        if (!w[2]) return err_no_argument(volts ? "DM ACCURACY VOLTS <AC/DC>" : "DM ACCURACY AMPS <AC/DC>");
        const int16_t coupling = unit_code(w[2]);
        if (coupling < 0) return -1;
        if (coupling != UNIT_AC && coupling != UNIT_DC) return err_accuracy_units("DM", w[2]);
        const bool ac = coupling == UNIT_AC;
        wanted = std::string(ac ? "AC" : "DC") + (volts ? "V" : "A");
        if (ac) {
            if (!w[3]) return err_no_argument(volts ? "DM ACCURACY VOLTS AC <FREQ>" : "DM ACCURACY AMPS AC <FREQ>");
            if (!parse_number(w[3], &frequency)) return err_illegal_argument("DM ACCURACY", w[3]);
            if (!w[4] || unit_code(w[4]) != UNIT_HZ)
                return err_text(volts ? "DRIVER ERROR-> MISSING UNIT <HERTZ> FOR DM ACCURACY VOLT(S)"
                                      : "DRIVER ERROR-> MISSING UNIT <HERTZ> FOR DM ACCURACY AMP(S)");
        }
    } else if (units == UNIT_OHM) {
        wanted = "OHMS";
    } else {
        return err_accuracy_units("DM", w[1]);
    }

    char set[256];
    const Function* f = nullptr;
    int r = 0;
    if (instr_query("SET?", set) != 0 || setting_of(set, &f, &r) != 0) return -1;
    if (wanted != f->name) return err_accuracy_units("DM", w[1]);
    double reading = 0;
    if (instr_query_number("DATA?", &reading) != 0) return -1;
    if (r == 0) r = range_for(*f, std::fabs(reading));
    if (r == 0) return err_over_ranged("KOV DM7310");

    Accuracy a{};
    if (wanted == "DCV") a = kDcv[r - 1];
    else if (wanted == "DCA") a = kDca[r - 1];
    else if (wanted == "OHMS") a = kOhms[r - 1];
    else if (const Accuracy* b = band_of(wanted == "ACV" ? std::span<const Band>(kAcv) : std::span<const Band>(kAca), frequency))
        a = *b;
    else
        return err_text(wanted == "ACV" ? "DRIVER ERROR-> DM ACCURACY ACV FREQUENCY OUT OF RANGE"
                                        : "DRIVER ERROR-> DM ACCURACY ACA FREQUENCY OUT OF RANGE");
    *g.result = std::fabs(reading) * a.percent / 100.0 + a.counts * f->full_scale[r - 1] / kCounts;
    return 0;
}

constexpr CommandRow kTable[] = {
    {"AUTO", auto_zero}, {"AUTOZERO", auto_zero}, {"MODE", mode},       {"RANGE", range},
    {"RANGE?", range_query}, {"TESTAMPS?", test_amps}, {"TRIG", trig}, {"RESET", reset},
    {"SEND", send},      {"ACCURACY", accuracy}, {"NATIVE", native_command},
};

}  // namespace

int16_t dm7310(const char* command, double* result) {
    trace_driver("dm7310()");
    g.result = result;
    return run_driver(kLabel, command, kTable);
}
