// Fluke 6061A synthesized RF signal generator: the 6060 family's program
// codes (see fl6060a.cpp) with its own range.
//
// Figures (the operator manual's data): 10 kHz to 1050 MHz; -127 dBm
// to +13 dBm specified, +19 dBm overrange; level accuracy +-1 dB; time
// base +-2 ppm.
#include "sim/instruments/fluke_rf.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_fl6061a(const TwinSetup& s) { return make_fluke_rf(s, {0.01e6, -127, "FLUKE,6061A"}); }

}  // namespace sim
