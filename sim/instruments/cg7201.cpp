// KOV CG7201 (and CG7210) oscilloscope calibration generator: DC and squares
// to 100 V (5 V into 50 ohms), a 1 V edge of 1 ns, 10 Hz to 100 kHz, the
// error control +-10 % (see cal_generator.h).
#include "sim/instruments/cal_generator.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {
constexpr CalGeneratorModel kModel{"KOV/CG7201,V2.0", false, 100, 5, 1, 1e-9, 100e3, 10};
}

std::unique_ptr<Twin> make_cg7201(const TwinSetup& s) { return make_cal_generator(s, kModel); }
std::unique_ptr<Twin> make_cg7210(const TwinSetup& s) { return make_cal_generator(s, kModel); }

}  // namespace sim
