// A power meter's sensor on the bench: a 50 ohm load at <cls><unit>.IN that
// reads the power arriving there, with the sensor's efficiency over
// frequency (its calibration factor: an HP 8482A-type thermocouple sensor,
// 100 kHz to 4.2 GHz, whose label data the drivers hold), the meter's zero
// offset until it is zeroed, its gain error until it is calibrated against
// its 1 mW reference, and its noise.
//
//   sim::PowerSensor s(twin, "IN");
//   double w = s.read(cal_factor_percent);   // watts, corrected by the factor the meter applies
//   s.zero();  s.calibrate();
#pragma once

#include <string>
#include <string_view>

#include "sim/instruments/twin.h"

namespace sim {

class PowerSensor {
public:
    PowerSensor(Twin& owner, std::string_view port);

    // Watts, divided by the calibration factor the meter applies (per cent;
    // 100: none).
    double read(double applied_factor_percent);
    void zero();
    void calibrate();
    // The sensor's label factor (per cent) at f, as the drivers' data give
    // it; 0 outside 100 kHz to 4.2 GHz.
    static double label_factor(double f);
    // Its true efficiency at f (the label within +-0.3 %).
    double efficiency(double f) const;
    // A reading as the number meters answer it ("-1.2345E+00" and CR LF):
    // dBm or watts, after the factor the meter applies (per cent).
    std::string reply_text(double applied_factor_percent, bool dbm, bool with_sign = false);

private:
    Twin& owner_;
    SignalNet::Terminal term_;
    double zero_w_;       // offset until zeroed
    double gain_err_;     // until calibrated
    double label_err_;    // the unit against its label
};

}  // namespace sim
