// The output of a function generator on the bench: DC, sine, square,
// triangle, ramps and pulses from a 50 ohm source, set as the generators
// state them (amplitude peak to peak and offset into 50 ohms), with the
// unit's own amplitude, offset and frequency errors drawn inside its
// stated accuracy and its flatness over frequency.
//
//   sim::FunctionOutput out(twin, "OUT", {20e-9, 0.01, 0.012, 5.0});
//   out.set({sim::Wave::Square, 1e3, 1.0, 0.0});
//   out.off();            // a 50 ohm source at 0 V
//   out.disconnect();     // nothing on the terminal (an output switched elsewhere)
#pragma once

#include <string_view>

#include "sim/instruments/rf_level.h"
#include "sim/instruments/twin.h"

namespace sim {

enum class Wave { Dc, Sine, Square, Triangle, RampUp, RampDown, Pulse };

struct FunctionSpec {
    double edge;           // s, 0 to 100 % of a square's or pulse's edge
    double amplitude_err;  // fraction of the amplitude
    double offset_err;     // fraction of the full output (10 V p-p)
    double freq_ppm;
    double flatness_db;    // sine amplitude over frequency
};

struct FunctionSetting {
    Wave wave = Wave::Sine;
    double hz = 1e3;
    double vpp = 0;        // into 50 ohms
    double offset = 0;     // into 50 ohms
    double width = 0;      // pulses: s at 50 %; 0 for half the period
    double duty = 50;      // squares: per cent high
    bool inverted = false;
};

// The output of a generator waiting for its trigger (triggered, gated and
// burst modes): the wave's base line.
FunctionSetting at_rest(const FunctionSetting& s);

class FunctionOutput {
public:
    FunctionOutput(Twin& owner, std::string_view port, const FunctionSpec& spec);
    void set(const FunctionSetting& s);
    void off();
    void disconnect();
    const FunctionSetting& setting() const { return set_; }
    bool on() const { return on_; }

private:
    Twin& owner_;
    SignalNet::Terminal term_;
    FunctionSpec spec_;
    RfLevelModel flat_;
    double amp_err_, ofs_err_, freq_err_;
    FunctionSetting set_;
    bool on_ = false;
};

}  // namespace sim
