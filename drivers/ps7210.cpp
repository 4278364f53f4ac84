// KOV PS7210 dual programmable supply: a positive and a negative output,
// each with its voltage and current limit. "VPOS", "VNEG", "IPOS", "INEG"
// with a value set them, "OUT ON"/"OUT OFF" switch both outputs, "INIT"
// resets. The supply keeps its power envelope (32 V at 0.75 A, 15 V at
// 1.5 A) on its own side too: a setting beyond it is refused with status 98.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstring>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_misc.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr int16_t kRefused = 98;
constexpr int16_t kCommandError = 97;

// A setting row; the limits of the PS7210's rows move with its power
// envelope.
struct Row {
    const char* label;
    const char* format;
    const char* keyword;
    double minimum, maximum;
};
struct Rows {
    Row vpos{"PS", "VPOS %f", "VOLT", 0, 32};
    Row vneg{"PS", "VNEG %f", "VOLT", -32, 0};
    Row ipos{"PS", "IPOS %f", "AMP", 0.05, 1.5};
    Row ineg{"PS", "INEG %f", "AMP", -1.5, -0.05};
} g_rows;

constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

int16_t send(const Row& r, double v) {
    return send_in_range(v, r.format, r.minimum, r.maximum, r.keyword, r.label);
}

// VOLT and AMP: 0 sets both outputs to zero; otherwise the output of the
// value's sign.
int16_t setting(const Words& w) {
    const bool volt = std::strcmp(w[0], "VOLT") == 0;
    double v = 0;
    const std::string what = std::string("PS ") + w[0];
    if (drv::number_arg(w, 1, what.c_str(), &v) != 0) return -1;
    const Row& pos = volt ? g_rows.vpos : g_rows.ipos;
    const Row& neg = volt ? g_rows.vneg : g_rows.ineg;
    if (v == 0) {
        if (send(pos, 0) != 0 || send(neg, 0) != 0) return -1;
    } else if (send(v < 0 ? neg : pos, v) != 0) {
        return -1;
    }
    // The power envelope: more than 15 V leaves 0.75 A, more than 0.75 A
    // leaves 15 V.
    if (volt) {
        const double amps = std::fabs(v) > 15 ? 0.75 : 1.5;
        g_rows.ipos.maximum = amps;
        g_rows.ineg.minimum = -amps;
    } else {
        const double volts = std::fabs(v) > 0.75 ? 15 : 32;
        g_rows.vpos.maximum = volts;
        g_rows.vneg.minimum = -volts;
    }
    return drv::supply_settled(v, w[0]);
}

int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "PS OUT", "PS7210 OUT"); }

int16_t reset(const Words&) {
    g_rows = Rows{};
    return instr_write("INIT");
}

constexpr CommandRow kTable[] = {
    {"AMP", setting}, {"VOLT", setting}, {"OUT", out}, {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t ps7210(const char* command, double*) {
    trace_driver("ps7210()");
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == kCommandError || stb == kRefused) return err_internal("PS7210 PS");
    return run_driver("Kov PS7210", command, kTable);
}
