// The output of a leveled sine generator on the bench: the set frequency
// with the unit's time-base error, the set level with the unit's level
// errors (its flatness over frequency and linearity over level, and the
// fixed assembly behind its connector, see rf_level.h), a little harmonic
// content, from a 50 ohm source. Switched off it stays a 50 ohm source at
// 0 V, as a generator's output does.
//
//   sim::SineOutput out(twin, "OUT", {2.0, -60}, model);
//   out.set(100e6, 0.5, true);   // 100 MHz, 0.5 V rms into 50 ohms at the connector
#pragma once

#include <string_view>

#include "sim/instruments/rf_level.h"
#include "sim/instruments/twin.h"

namespace sim {

struct SineSpec {
    double freq_ppm;       // the time base's error limit; the unit is inside half of it
    double harmonic_dbc;   // the second harmonic (the third 6 dB below)
};

class SineOutput {
public:
    SineOutput(Twin& owner, std::string_view port, const SineSpec& spec, const RfLevelModel& model);

    // Frequency (Hz), level (V rms into 50 ohms at the connector), output on.
    void set(double hz, double vrms, bool on);
    double frequency() const { return hz_; }
    double level() const { return vrms_; }
    bool on() const { return on_; }
    // The frequency that really comes out.
    double true_frequency() const;
    // The level (V rms) that really arrives at the terminal into 50 ohms.
    double true_level() const;
    const RfLevelModel& model() const { return model_; }

private:
    void apply();

    Twin& owner_;
    SignalNet::Terminal term_;
    SineSpec spec_;
    RfLevelModel model_;
    double freq_error_;  // fraction
    double hz_ = 1e6, vrms_ = 0;
    bool on_ = false;
};

// A generator's level errors as a unit inside its stated accuracy: `spec_db`
// is the level accuracy (+-dB) over its range; the unit's offset, ripple
// and slope are drawn from the twin's seed within a third of it each.
RfLevelModel drawn_level_model(Twin& owner, double spec_db);

}  // namespace sim
