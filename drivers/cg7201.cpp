// KOV CG7201 (and CG7210) oscilloscope calibration generator: DC and
// square-wave amplitudes and a fast edge (see cg_common.h for the language).
//
// Figures (the maker's data sheet): amplitude 100 uV to 100 V into 1 MOhm,
// to 5 V into 50 ohms, +-0.025 % DC and +-0.1 % square; the edge 5 mV to
// 1 V into 50 ohms, under 1 ns, +-2 %; square and edge 10 Hz to 100 kHz;
// the error control +-10 %.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/cg_common.h"
#include "drivers/drivers.h"
#include "executive/os_env.h"

namespace {

constexpr cgdrv::Output kOutputs[] = {
    {"DC", "MODE DCV", 100e-6, 100, 5, 0.025},
    {"SQUARE", "MODE SQR", 100e-6, 100, 5, 0.1},
    {"EDGE", "MODE EDGE", 5e-3, 1, 1, 2.0},
};
constexpr cgdrv::Model kModel{"KOV CG7201", "CG7201", kOutputs, 10, 100e3, 10};

}  // namespace

int16_t cg7201(const char* command, double* result) {
    trace_driver("cg7201()");
    cgdrv::use(kModel, result);
    return cgdrv::run(command);
}
