// TM 4471 programmable attenuator: 0 to 121 dB in 1 dB steps, with a
// polarity-inverting stage and an output relay.
//
// Its language: "A<dB>" (three digits, "A020" is 20 dB), "P0"/"P1" (polarity
// normal, inverted), "O1"/"O0" (output relay closed, open), "R" (reset: 0 dB,
// normal, open). A ratio asked for is sent as the whole number of dB it
// makes; a ratio that is not a whole number of dB (within 0.001 dB) is
// refused, since the attenuator cannot make it (2 is 6.02 dB, not 6).
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr double kMaxDb = 121;
constexpr double kStepTolerance = 0.001;
constexpr KeywordRow kInvert[] = {{"ON", "P1"}, {"OFF", "P0"}};
constexpr KeywordRow kOut[] = {{"ON", "O1"}, {"OFF", "O0"}};

int16_t divide(const Words& w) {
    double v = 0;
    if (drv::number_arg(w, 1, "ATTEN DIVIDE", &v) != 0) return -1;
    if (!(v >= 1)) return err_illegal_argument("ATTEN DIVIDE", w[1]);
    const double db = 20 * std::log10(v);
    const double steps = std::round(db);
    if (steps > kMaxDb) return err_exceed_range(v, "DIVIDE", "ATTEN");
    if (std::fabs(db - steps) > kStepTolerance)
        return err_text("DRIVER ERROR-> ATTEN DIVIDE %s IS NOT A WHOLE NUMBER OF DB", w[1]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "A%03d", static_cast<int>(steps));
    return instr_write(buf);
}

int16_t invert(const Words& w) { return drv::write_mapped(w, kInvert, "ATTEN INVERT"); }
int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "ATTEN OUT"); }
int16_t reset(const Words&) { return instr_write("R"); }

constexpr CommandRow kTable[] = {
    {"DIVIDE", divide}, {"INVERT", invert}, {"OUT", out}, {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t tm4471(const char* command, double*) {
    trace_driver("tm4471()");
    return run_driver("TM 4471", command, kTable);
}
