// Hewlett-Packard 8642A synthesized signal generator.
//
// Program codes (HP 8642A operating manual): "FR<f>" with MZ, KZ or HZ;
// "AP<level>" with DB (dBm) or VL, MV, UV (volts rms into 50 ohms); "R1"/"R0"
// RF on and off; "APOF" the amplitude off.
// Figures (data sheet): 100 kHz to 1057.5 MHz; +20 to -140 dBm; level
// accuracy +-1 dB; time base +-2 ppm; harmonics below -30 dBc (modelled at
// -60 dBc on the station's path).
#include "sim/instruments/coded_rf.h"
#include "sim/instruments/models.h"

namespace sim {

std::unique_ptr<Twin> make_hp8642a(const TwinSetup& s) {
    static const CodedRfModel kModel{
        "FR",   {{"MZ", 1e6}, {"KZ", 1e3}, {"HZ", 1}}, "AP", "DB", {{"VL", 1}, {"MV", 1e-3}, {"UV", 1e-6}},
        "R",    "APOF", "", 100e3, 1057.5e6, -140, 20, 1.0, 2.0, -60};
    return make_coded_rf(s, kModel);
}

}  // namespace sim
