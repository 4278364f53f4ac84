// Wiltron 6700-series synthesized sweep generators (6722A, 6747A, 6759B) in
// their CW mode.
//
// Program codes (the 6700 series' GPIB commands): "RST" the preset; "CF1"
// the CW frequency F1 with MH, GH or KH; "L1" the level L1 with DM (dBm);
// "RF1"/"RF0" RF on and off.
// Figures (6700-series data): 6722A 10 MHz to 8.6 GHz, 6747A 10 MHz to
// 20 GHz, 6759B 10 MHz to 26.5 GHz; leveled power up to +20 dBm (6759B
// +10 dBm) and down to -110 dBm with the step attenuator; level accuracy
// +-1 dB; time base +-1 ppm.
#include "sim/instruments/coded_rf.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

CodedRfModel wiltron(double max_hz, double max_dbm) {
    return {"CF1", {{"MH", 1e6}, {"GH", 1e9}, {"KH", 1e3}}, "L1", "DM", {}, "RF", "", "RST",
            10e6,  max_hz, -110, max_dbm, 1.0, 1.0, -60};
}

}  // namespace

std::unique_ptr<Twin> make_wt6722a(const TwinSetup& s) { return make_coded_rf(s, wiltron(8.6e9, 20)); }
std::unique_ptr<Twin> make_wt6747a(const TwinSetup& s) { return make_coded_rf(s, wiltron(20e9, 20)); }
std::unique_ptr<Twin> make_wt6759b(const TwinSetup& s) { return make_coded_rf(s, wiltron(26.5e9, 10)); }

}  // namespace sim
