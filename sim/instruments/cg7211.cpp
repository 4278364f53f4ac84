// KOV CG7211 oscilloscope calibration generator: the CG7201's outputs to
// 200 V, a 2.5 V edge of 500 ps, time marks from 1 ns to 5 s, currents to
// 100 mA, 10 Hz to 1 MHz, the error control +-15 % (see cal_generator.h).
#include "sim/instruments/cal_generator.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {
constexpr CalGeneratorModel kModel{"KOV/CG7211,V1.2", true, 200, 5, 2.5, 500e-12, 1e6, 15};
}

std::unique_ptr<Twin> make_cg7211(const TwinSetup& s) { return make_cal_generator(s, kModel); }

}  // namespace sim
