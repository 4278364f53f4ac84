// SG253 manual leveled sine generator, below 245 MHz (see manual_sine.h).
#include "sim/instruments/manual_sine.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_sg253(const TwinSetup& s) { return make_manual_sine(s, kSg253); }

}  // namespace sim
