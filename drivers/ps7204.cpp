// KOV PS7204 single programmable supply: "VO" and "CU" with a value set the
// voltage (-30..30 V) and current limit (-0.3..0.3 A), "OUT ON"/"OUT OFF",
// "INIT" resets. A setting it refuses leaves status 98.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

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

constexpr int16_t kRefused = 98;
constexpr int16_t kCommandError = 97;

constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

int16_t setting(const Words& w) {
    const bool volt = std::strcmp(w[0], "VOLT") == 0;
    double v = 0;
    const std::string what = std::string("PS ") + w[0];
    if (drv::number_arg(w, 1, what.c_str(), &v) != 0) return -1;
    const int16_t r = volt ? send_in_range(v, "VO %f", -30, 30, "VOLT", "PS")
                           : send_in_range(v, "CU %f", -0.3, 0.3, "AMP", "PS");
    if (r != 0) return -1;
    return drv::supply_settled(v, w[0]);
}

int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "PS OUT", "PS7204 OUT"); }

int16_t reset(const Words&) { return instr_write("INIT"); }

constexpr CommandRow kTable[] = {
    {"AMP", setting}, {"VOLT", setting}, {"OUT", out}, {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t ps7204(const char* command, double*) {
    trace_driver("ps7204()");
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == kCommandError || stb == kRefused) return err_internal("PS7204 PS");
    return run_driver("Kov PS7204", command, kTable);
}
