// Fluke 6060A (and 6060B) synthesized RF signal generator, with the fixed
// assembly behind its connector on the station's bench (a 2X pad and the
// cable through the relay scanner): its sine arrives at Sg<unit>.OUT.
//
// Program codes (Fluke 6060A/B operator manual): "FR<f>" with MZ, KZ, HZ or
// GZ; "AP<level>" with DB (dBm), V, MV or UV (volts rms into 50 ohms);
// "RO1"/"RO0" RF output on/off; "AE", "AI", "FI", "FE" with 0 or 1 (AM and
// FM, external or internal; the station keeps them off). Codes follow one
// another, commas and blanks between them allowed. A code it does not know
// or a value outside its range leaves the setting as it was and sets the
// error bit (0x20) of its status byte until the next poll.
//
// Figures (the operator manual's data): 6060A 100 kHz, 6060B 10 kHz,
// to 1050 MHz; levels from -137 dBm (6060B -127 dBm) to +13 dBm specified,
// +19 dBm overrange; level accuracy +-1 dB; time base +-2 ppm. Its
// harmonics are modelled at -65 dBc (the published -30 dBc would need a
// filtered path for the effective-bits test, which the station's one
// SG_OUT path cannot hold). Unit 1 is station 1's characterized unit
// (sg1.tbl), which has drifted a little since.
#include <cmath>

#include "sim/instruments/fluke_rf.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_fl6060a(const TwinSetup& s) { return make_fluke_rf(s, {0.1e6, -137, "FLUKE,6060A"}); }
std::unique_ptr<Twin> make_fl6060b(const TwinSetup& s) { return make_fluke_rf(s, {0.01e6, -127, "FLUKE,6060B"}); }

}  // namespace sim
