// The level a leveled RF generator really delivers: its own flatness over
// frequency, the linearity of its output attenuator over level, and the
// fixed assembly between its connector and the bench terminal (a fixed
// attenuator pad and the cable to the switch).
//
//   sim::RfLevelModel m = sim::fluke6060a_station_unit();
//   double g = m.gain(100e6, 6.0);   // delivered / nominal, at the terminal into 50 ohms
//
// "Nominal" is the set level divided by the pad's nominal ratio. Every term
// is smooth in frequency and level, as a real unit is between the points of
// its characterization, so a correction table made at those points holds
// between them.
#pragma once

#include <vector>

namespace sim {

struct RfLevelModel {
    // Flatness of the generator itself: ripples over log frequency.
    struct Ripple {
        double db = 0;       // amplitude
        double decades = 1;  // period in decades of frequency
        double phase = 0;    // radians at 1 Hz
    };
    std::vector<Ripple> ripple;
    double offset_db = 0;            // level error common to every setting
    double slope_db_per_ghz = 0;     // flatness slope of the output amplifier
    // Output attenuator and detector: error per 10 dB from 0 dBm, and a
    // bow over the level range (dB at -37 and +16.5 dBm against the line).
    double level_slope_db = 0;
    double level_bow_db = 0;
    // The fixed pad: nominal ratio (1: none) and its true loss beyond the
    // nominal, with its frequency slope.
    int pad_ratio = 1;
    double pad_error_db = 0;
    double pad_slope_db_per_ghz = 0;
    // The cable to the switch and the switch itself: skin loss (dB at 100
    // MHz, growing with the root of frequency), dielectric loss (dB at 1 GHz,
    // linear) and the switch's roll-off near 1 GHz (dB at 1 GHz, cubic).
    double cable_skin_db = 0;
    double cable_dielectric_db = 0;
    double switch_rolloff_db = 0;

    // The generator's own level error in dB at f (Hz) and set level (dBm).
    double generator_error_db(double f, double set_dbm) const;
    // The assembly's loss beyond the pad's nominal ratio, in dB (positive:
    // less arrives).
    double path_loss_db(double f) const;
    // Delivered over nominal at the terminal, as a voltage ratio.
    double gain(double f, double set_dbm) const;
};

// The Fluke 6060A of station 1 (CE-0455) with its 2X pad and cable, as its
// table sg1.tbl characterizes it.
RfLevelModel fluke6060a_station_unit();

}  // namespace sim
