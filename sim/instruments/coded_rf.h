// The leveled RF generators that take program codes (HP 8642A, HP 8656A, the
// Wiltron 6700 series): one model with each one's codes and ranges, its sine
// at <cls><unit>.OUT (sine_output.h).
//
// A message is a run of codes (hp_codes.h). The frequency code takes its
// number with a unit of the model's frequency units, the level code with
// one of its level units (dBm, or volts rms into 50 ohms); an output code
// switches RF on (1) and off (0), an "off" code switches it off. Anything
// else, or a value outside the model's range, leaves the setting as it was
// and sets the error bit (0x20) of the status byte until the next poll.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/instruments/twin.h"

namespace sim {

struct CodedRfModel {
    std::string freq_code;                                  // "FR", "CF1"
    std::vector<std::pair<std::string, double>> freq_units;  // unit -> hertz
    std::string level_code;                                 // "AP", "L1"
    std::string dbm_unit;                                   // "DB", "DM"
    std::vector<std::pair<std::string, double>> volt_units;  // unit -> volts rms
    std::string output_code;                                // "R", "RF"; "": always on
    std::string off_code;                                   // "APOF"; "": none
    std::string reset_code;                                 // "RST"; "": none
    double min_hz, max_hz;
    double min_dbm, max_dbm;
    double level_accuracy_db;  // the published level accuracy
    double freq_ppm;           // the time base's
    double harmonic_dbc;
};

std::unique_ptr<Twin> make_coded_rf(const TwinSetup& s, const CodedRfModel& model);

}  // namespace sim
