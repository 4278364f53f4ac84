// KOV AT7210 step attenuator with its fast pulser: the pulser's edge
// (1 V into 50 ohms) leaves through a divider of 1, 2, 5, 10, ... 1000.
//
// Its language: "DIV <ratio>" (1-2-5 steps from 1 to 1000), "INV ON"/"INV OFF"
// (the pulser's polarity), "OUT ON"/"OUT OFF" (the output relay), "INIT".
// A string it does not take sets status 97 (command error); the driver
// polls the status before every command text.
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

constexpr int kRatios[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr KeywordRow kInvert[] = {{"ON", "INV ON"}, {"OFF", "INV OFF"}};
constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

int16_t divide(const Words& w) {
    double v = 0;
    if (drv::number_arg(w, 1, "ATTEN DIVIDE", &v) != 0) return -1;
    for (int r : kRatios) {
        if (std::fabs(v - r) < 1e-9) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "DIV %d", r);
            return instr_write(buf);
        }
    }
    return err_text("DRIVER ERROR-> ATTEN DIVIDE %s IS NOT A STEP OF 1-2-5 FROM 1 TO 1000", w[1]);
}

int16_t invert(const Words& w) { return drv::write_mapped(w, kInvert, "ATTEN INVERT"); }
int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "ATTEN OUT"); }
int16_t reset(const Words&) { return instr_write("INIT"); }

constexpr CommandRow kTable[] = {
    {"DIVIDE", divide}, {"INVERT", invert}, {"OUT", out}, {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t at7210(const char* command, double*) {
    trace_driver("at7210()");
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == drv::KOV_COMMAND_ERROR || stb == drv::KOV_EXECUTION_ERROR) return err_internal("AT7210 ATTEN");
    return run_driver("KOV AT7210", command, kTable);
}
