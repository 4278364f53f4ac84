// Hewlett-Packard 8656A signal generator.
//
// Program codes (HP 8656A operating manual): "FR<f>" with MZ, KZ or HZ;
// "AP<level>" with DM (dBm) or VL, MV, UV (volts rms into 50 ohms). Its RF
// output has no program code: it is always on.
// Figures (data sheet): 100 kHz to 990 MHz; +13 to -127 dBm; level
// accuracy +-1.5 dB; time base +-2 ppm; harmonics below -30 dBc (modelled at
// -60 dBc on the station's path).
#include "sim/instruments/coded_rf.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_hp8656a(const TwinSetup& s) {
    static const CodedRfModel kModel{
        "FR", {{"MZ", 1e6}, {"KZ", 1e3}, {"HZ", 1}}, "AP", "DM", {{"VL", 1}, {"MV", 1e-3}, {"UV", 1e-6}},
        "",   "",   "", 100e3, 990e6, -127, 13, 1.5, 2.0, -60};
    return make_coded_rf(s, kModel);
}

}  // namespace sim
