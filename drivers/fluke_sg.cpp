// The Fluke 6060A/6061A generators' command table and shared state.
//
// Every level is sent at the generator's connector, before the fixed
// attenuator; every request names the level wanted at the device under
// test. With the correction table on, each level or frequency command sets
// both the frequency and the corrected level, in volts rms.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/fluke_sg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace fluke {

// Levels from +15 dBm (the station's limit; the 6060A/6061A specify
// +13 dBm, with overrange above it) down to -137 dBm (6060A) or -127 dBm
// (6060B, 6061A); frequencies from 100 kHz (6060A) or 10 kHz (6060B,
// 6061A) to 1050 MHz, as their data sheets give them. The 6060B runs
// on the 6060A's driver with its own range (an inventory entry "fl6060b").
// Volts are rms into 50 ohms: 2 V rms is +19 dBm, the top of the overrange.
const Model kFl6060a{"Fluke 6060A", "fl6060a()", -137, 0.1};
const Model kFl6060b{"Fluke 6060A", "fl6060a()", -127, 0.01};
const Model kFl6061a{"Fluke 6061A", "fl6061a()", -127, 0.01};

namespace {

constexpr double kRootTwoTwo = 2.8284271;  // volts peak to peak per volt rms
constexpr double kDbmMax = 15;
constexpr double kFreqMax = 1050;
constexpr double kVoltsMax = 2;
// The generator takes no level of 0 V (it keeps the level it had and
// reports an entry error), and "AP%fV" carries volts to 1 uV: a level in
// volts starts there (-107 dBm; lower levels go in dBm).
constexpr double kVoltsMin = 1e-6;

struct Row {
    const char* format;
    double minimum, maximum;
};

const Model* g_model = &kFl6060a;
State g_state;

Row dbm_row() { return {"AP%fDB", g_model->dbm_min, kDbmMax}; }
Row freq_row() { return {"FR%fMZ", g_model->freq_min, kFreqMax}; }
Row volts_row() { return {"AP%fV", kVoltsMin, kVoltsMax}; }

int16_t send(const Row& r, double value, const char* quantity) {
    return send_in_range(value, r.format, r.minimum, r.maximum, quantity, "SG");
}

std::string sg_what(const char* keyword) { return std::string("SG ") + keyword; }

int16_t reset(const Words&) {
    g_state.table_on = 0;
    if (instr_write("AE0,AI0,FI0,FE0") != 0) return -1;
    return instr_write("AP-120DB,FR1MZ,RO0");
}

int16_t out(const Words& w) {
    if (!w[1]) return err_no_argument("SG OUT");
    if (std::strcmp(w[1], "ON") == 0) return instr_write("RO1");
    if (std::strcmp(w[1], "OFF") == 0) return instr_write("RO0");
    return err_illegal_argument("SG OUT", w[1]);
}

// A whole number as the attenuation factor: its leading digits, as a C
// conversion reads them. Zero, a negative factor or one beyond 16 bits
// leaves the factor at 1 and fails.
int16_t atten(const Words& w) {
    if (!w[1]) return err_no_argument("SG ATTEN");
    errno = 0;
    const long n = std::strtol(w[1], nullptr, 10);
    if (n < 1 || n > INT16_MAX || errno == ERANGE) {
        g_state.attenuation = 1;
        return err_illegal_argument("SG ATTEN", w[1]);
    }
    g_state.attenuation = static_cast<int16_t>(n);
    return 0;
}

int16_t table(const Words& w) {
    if (!w[1]) return err_no_argument("SG TABLE");
    if (std::strcmp(w[1], "OFF") == 0) {
        g_state.table_on = 0;
        return 0;
    }
    if (std::strcmp(w[1], "ON") != 0) return err_illegal_argument("SG TABLE", w[1]);
    const int16_t unit = class_unit();
    if (g_state.loaded_unit != unit) {
        const int attenuation = sgtable::load_sg_table(unit, &g_state.table);
        if (attenuation < 0) {
            // The table in memory is gone: the next TABLE ON reads the
            // file again, whichever unit it is for.
            g_state.attenuation = 1;
            g_state.loaded_unit = NO_UNIT;
            return -1;
        }
        g_state.attenuation = static_cast<int16_t>(attenuation);
        g_state.loaded_unit = unit;
    }
    g_state.table_on = 1;
    return 0;
}

int16_t spec(const Words& w) {
    static constexpr SpecRow kAmplSpec[] = {{-127, 13, -6.0, 6.0}, {-1.0, 0, 0, 0}};
    static constexpr SpecRow kFreqSpec[] = {{10000, 10000000, -5.0, 5.0}, {-1.0, 0, 0, 0}};
    const bool freq = std::strcmp(w[0], "FREQ_SPEC") == 0;
    static double scratch;
    return drv::spec_keyword(w, "SG", freq ? std::span<const SpecRow>(kFreqSpec) : kAmplSpec,
                             g_state.result ? g_state.result : &scratch);
}

// FREQ, DBM, VPP, VRMS and VOLTS.
int16_t level(const Words& w) {
    const char* key = w[0];
    if (!w[1]) return err_no_argument(sg_what(key).c_str());
    double x = 0;
    if (!parse_number(w[1], &x)) return err_illegal_argument(sg_what(key).c_str(), w[1]);
    const double a = g_state.attenuation;
    double value = 0;  // in the unit of the keyword's own row
    Row row;
    if (std::strcmp(key, "FREQ") == 0) {
        g_state.requested_mhz = x / 1e6;
        value = g_state.requested_mhz;
        row = freq_row();
    } else if (std::strcmp(key, "VPP") == 0) {
        g_state.requested_vpp = x;
        value = a * x / kRootTwoTwo;
        row = volts_row();
    } else if (std::strcmp(key, "DBM") == 0) {
        g_state.requested_vpp = dbm_to_vpp(x);
        value = vpp_to_dbm(a * g_state.requested_vpp);
        row = dbm_row();
    } else {  // VRMS, VOLTS
        g_state.requested_vpp = x * kRootTwoTwo;
        value = a * x;
        row = volts_row();
    }
    if (g_state.table_on == 1 && g_state.requested_mhz != 0 && g_state.requested_vpp != 0) {
        // The table in memory belongs to the unit that turned it on; it says
        // nothing about another generator.
        if (g_state.loaded_unit != class_unit())
            return err_text("DRIVER ERROR-> SG TABLE IS NOT LOADED FOR SG UNIT %d", class_unit());
        double c = sgtable::sg_correction(g_state.table, g_state.requested_mhz, g_state.requested_vpp, a);
        if (c == 0.0) c = 1.0;
        if (send(freq_row(), g_state.requested_mhz, "FREQ") != 0) return -1;
        return send(volts_row(), a * g_state.requested_vpp / kRootTwoTwo * c, "VRMS");
    }
    return send(row, value, key);
}

constexpr CommandRow kTable[] = {
    {"RESET", reset}, {"DBM", level},  {"FREQ", level},  {"NATIVE", native_command},
    {"OUT", out},     {"VPP", level},  {"VRMS", level},  {"VOLTS", level},
    {"TABLE", table}, {"FREQ_SPEC", spec}, {"AMPL_SPEC", spec}, {"ATTEN", atten},
};

}  // namespace

State& state() { return g_state; }
void reset_state() { g_state = State{}; }

int16_t run(const Model& model, const char* command, double* result) {
    trace_driver(model.trace);
    g_model = &model;
    g_state.result = result;
    return run_driver(model.label, command, kTable);
}

}  // namespace fluke
