// The inputs of a universal counter on the bench (A at <cls><unit>.IN, B at
// <cls><unit>.B) and what it counts: each input a load of 1 MOhm or 50 ohms,
// a trigger that needs the signal to cross its level by the counter's
// sensitivity (or, with automatic levels, any signal above the
// sensitivity), and the readings of its functions from what arrives, with
// the counter's time-base error and the resolution of its gate.
#pragma once

#include <string_view>

#include "sim/bench/signal.h"
#include "sim/instruments/twin.h"

namespace sim {

enum class CountFunc { Freq, Period, Width, Ratio, Interval, Total };

struct CounterInputSpec {
    double sensitivity;  // V peak to peak the trigger needs (x1)
    double timebase;     // fraction
    double resolution;   // fraction of a reading, one gate
};

class CounterInput {
public:
    CounterInput(Twin& owner, const CounterInputSpec& spec);

    // Channel 0 (A) or 1 (B).
    void set_term(int ch, bool fifty);
    void set_attenuation(int ch, double x);
    void set_ac(int ch, bool ac);
    void set_level(int ch, double volts);
    void set_auto(bool on) { auto_ = on; }
    void set_diff(bool on) { diff_ = on; }
    void reset();

    // The reading of a function now (averaged over `averages` gates); false
    // when the input does not trigger it.
    bool read(CountFunc f, int averages, double* value);
    // The peak-to-peak volts at an input.
    double amplitude(int ch);
    // Totalizing between start and stop.
    void start();
    void stop();

private:
    Signal input(int ch);
    bool triggers(int ch);

    Twin& owner_;
    CounterInputSpec spec_;
    SignalNet::Terminal term_[2];
    double att_[2] = {1, 1};
    bool ac_[2] = {false, false};
    double level_[2] = {0, 0};
    bool fifty_[2] = {false, false};
    bool auto_ = true, diff_ = false;
    double timebase_err_;
    double total_start_ = -1, total_ = 0;
};

}  // namespace sim
