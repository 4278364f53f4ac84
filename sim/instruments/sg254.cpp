// SG254 manual leveled sine generator, from 245 MHz up, with its 6 MHz
// reference button (see manual_sine.h).
#include "sim/instruments/manual_sine.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_sg254(const TwinSetup& s) { return make_manual_sine(s, kSg254); }

}  // namespace sim
