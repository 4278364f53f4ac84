// KOV DP4400 precision DC source, units 0 to 5. A voltage is written
// "V<range digit><sign><7-digit mantissa>" (range 1: 10 V full scale in
// 10 uV steps, 2: 100 V in 100 uV, 3: 1000 V in 1 mV; 0 V is V1+0000000), a
// current "A<sign><6-digit microamperes>", up to 0.1 A.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr int kUnits = 6;
constexpr const char* kZero = "V1+0000000";

struct UnitRecord {
    double mantissa = 0;  // of the last voltage sent
    int16_t range = 0;    // its range digit; 1 after RESET, 0 before any
    double count = 0;     // microamperes of the last current sent
    // The last voltage command, which "OUT ON" sends again. Kept per unit:
    // one shared string would switch a unit on at another unit's voltage.
    std::string last_voltage = kZero;
};
UnitRecord g_units[kUnits];
double* g_result = nullptr;

UnitRecord& unit() { return g_units[class_unit()]; }

std::string zero_filled(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '0';
    return s;
}

int16_t volt(const Words& w) {
    double v = 0;
    const std::string what = std::string("PS ") + w[0];
    if (drv::number_arg(w, 1, what.c_str(), &v) != 0) return -1;
    char sign = '+';
    if (v < 0) {
        sign = '-';
        v = -v;
    }
    if (v > 100) return err_exceed_range(v, "VOLT", "DP4400");
    int16_t h = 1;
    if (v > 0.1) {
        h = static_cast<int16_t>(std::trunc(std::log10(v))) + 1;
        if (h <= 0) h = 1;
    }
    const double m = v * std::pow(10.0, 6 - h);
    char buf[32];
    std::snprintf(buf, sizeof buf, "V%d%c%07.0f", h, sign, m);
    UnitRecord& u = unit();
    u.mantissa = m;
    u.range = h;
    u.last_voltage = zero_filled(buf);
    return instr_write(u.last_voltage);
}

int16_t amp(const Words& w) {
    double i = 0;
    if (drv::number_arg(w, 1, "PS AMP", &i) != 0) return -1;
    const char sign = i < 0 ? '-' : '+';
    if (std::fabs(i) > 0.1) return err_exceed_range(i, "AMP", "DP4400");
    const double count = std::fabs(i) * 1e6;
    char buf[32];
    std::snprintf(buf, sizeof buf, "A%c%06.0f", sign, count);
    unit().count = count;
    return instr_write(zero_filled(buf));
}

int16_t out(const Words& w) {
    if (!w[1]) return err_no_argument("PS OUT");
    if (std::strcmp(w[1], "OFF") == 0) return instr_write(kZero);
    if (std::strcmp(w[1], "ON") == 0) return instr_write(unit().last_voltage);
    return err_illegal_argument("PS VOLT", w[1]);
}

int16_t reset(const Words&) {
    UnitRecord& u = unit();
    u.mantissa = 0;
    u.count = 0;
    u.range = 1;
    u.last_voltage = kZero;
    return instr_write(kZero);
}

// The source's one-year accuracy for its last setting: 10 ppm of the
// voltage + 10 uV on the 10 V range, + 100 uV above it (60 ppm + 1 uV on the
// 1 V range of range digit 0); 100 ppm of the current + 1 uA.
int16_t accuracy(const Words& w) {
    if (!w[1]) return err_no_argument("PS ACCURACY");
    const int16_t code = unit_code(w[1]);
    if (code < 0) return -1;
    const UnitRecord& u = unit();
    if (code == UNIT_VOLT) {
        // The mantissa counts steps of 10^(h-6) volts.
        const double volts = std::fabs(u.mantissa) * std::pow(10.0, u.range - 6);
        if (u.range == 0) *g_result = volts * 6e-5 + 1e-6;
        else if (u.range == 1) *g_result = volts * 1e-5 + 1e-5;
        else *g_result = volts * 1e-5 + 1e-4;
        return 0;
    }
    if (code == UNIT_AMP) {
        *g_result = std::fabs(u.count) * 1e-6 * 1e-4 + 1e-6;
        return 0;
    }
    return err_illegal_argument("PS ACCURACY", w[1]);
}

constexpr CommandRow kTable[] = {
    {"ACCURACY", accuracy}, {"AMP", amp}, {"VOLT", volt},     {"VOLTS", volt},
    {"OUT", out},           {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t dp4400(const char* command, double* result) {
    trace_driver("dp4400()");
    if (class_unit() < 0 || class_unit() >= kUnits) return err_text("DRIVER ERROR-> MAXIMUM PS UNIT IS 5");
    g_result = result;
    return run_driver("Kov DP4400", command, kTable);
}
