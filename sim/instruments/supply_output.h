// One output of a simulated supply: what it puts on its terminal for the
// value it is set to, with the unit's own setting error (drawn once inside
// the stated accuracy) and its ripple and noise.
//
//   sim::SupplyOutput out(twin, "OUT", {0.001, 0.010, 0.5e-3, 20e6, 0.01});
//   out.voltage(5.0, 0.1);   // 5 V, 100 mA current limit
//   out.current(1e-3, 10);   // 1 mA, 10 V compliance
//   out.off();               // the output relay open: nothing on the terminal
#pragma once

#include <string_view>

#include "sim/instruments/twin.h"

namespace sim {

struct SupplySpec {
    double gain_error;    // setting accuracy, fraction of the setting
    double offset_error;  // setting accuracy, absolute
    double noise_rms;     // ripple and noise
    double noise_bandwidth;
    double r_out;         // output resistance in voltage mode
};

class SupplyOutput {
public:
    SupplyOutput(Twin& owner, std::string_view port, const SupplySpec& v, const SupplySpec& i);

    void voltage(double volts, double current_limit);
    void current(double amps, double compliance);
    void off();
    // The output as set, and whether it is on.
    double setting() const { return setting_; }
    bool on() const { return on_; }

private:
    Twin& owner_;
    SignalNet::Terminal term_;
    SupplySpec vspec_, ispec_;
    double v_gain_, v_offset_, i_gain_, i_offset_;
    double setting_ = 0;
    bool on_ = false;
};

}  // namespace sim
