// KOV CG7211 oscilloscope calibration generator: the CG7201's outputs with
// time marks and a current loop (see cg_common.h for the language).
//
// Figures (the maker's data sheet): amplitude 100 uV to 200 V into 1 MOhm,
// to 5 V into 50 ohms, +-0.025 % DC and +-0.1 % square; the edge 5 mV to
// 2.5 V into 50 ohms, under 500 ps, +-2 %; time marks 1 ns to 5 s,
// +-0.0005 %; current 1 mA to 100 mA, +-0.25 %; square and edge 10 Hz to
// 1 MHz; the error control +-15 %.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/cg_common.h"
#include "drivers/drivers.h"
#include "executive/os_env.h"

namespace {

constexpr cgdrv::Output kOutputs[] = {
    {"DC", "MODE DCV", 100e-6, 200, 5, 0.025},      {"SQUARE", "MODE SQR", 100e-6, 200, 5, 0.1},
    {"EDGE", "MODE EDGE", 5e-3, 2.5, 2.5, 2.0},     {"MARKER", "MODE MARK", 1e-9, 5, 0, 0.0005},
    {"CURRENT", "MODE CURR", 1e-3, 0.1, 0, 0.25},
};
constexpr cgdrv::Model kModel{"KOV CG7211", "CG7211", kOutputs, 10, 1e6, 15};

}  // namespace

int16_t cg7211(const char* command, double* result) {
    trace_driver("cg7211()");
    cgdrv::use(kModel, result);
    return cgdrv::run(command);
}
