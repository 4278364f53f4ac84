// What every simulated multimeter measures: the input stage and the
// converter, apart from each model's command syntax.
//
//   sim::Meter m(twin, "IN");                      // terminal Dm1.IN
//   m.set_function(sim::MeterFunc::DCV, kDcvRanges);
//   m.set_range(2);                                // or m.set_auto()
//   sim::Meter::Reading r = m.measure(0.167);      // 10 power-line cycles
//   if (r.overload) ... else ... r.value
//
// The meter puts its own input on its terminal: the DCV input resistance of
// the range, the ACV input, the ohms test current (a current source with
// its compliance) or the current shunt. A reading is the value at the
// terminal with the range's fixed error (gain and offset, drawn once per
// range inside the stated accuracy) and fresh noise: the converter's own and
// the input's noise and ripple averaged over the aperture.
#pragma once

#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "sim/instruments/twin.h"

namespace sim {

enum class MeterFunc { DCV, ACV, OHMS, OHMS4, DCA, ACA };

struct MeterRange {
    double full_scale;    // the range: 10 for the 10 V range
    double over;          // readings up to full_scale * over; beyond it the meter shows overload
    double gain_error;    // stated accuracy, fraction of reading
    double offset_error;  // stated accuracy, absolute (volts, ohms, amperes)
    double noise;         // rms of one reading of a quiet input, absolute
    double resolution;    // the smallest step of a reading
    double input;         // DCV/ACV: input resistance; ohms: test current; DCA/ACA: shunt resistance
};

class Meter {
public:
    Meter(Twin& owner, std::string_view port);

    // The function and the ranges it has (smallest first); the range
    // becomes auto.
    void set_function(MeterFunc f, std::span<const MeterRange> ranges);
    MeterFunc function() const { return func_; }
    // Index into the function's ranges; out of the table: false, unchanged.
    bool set_range(int index);
    void set_auto() { auto_ = true; }
    bool autorange() const { return auto_; }
    // The range in use (for auto: the one the last reading chose).
    int range() const { return range_; }
    const MeterRange& range_spec() const { return ranges_[range_]; }
    std::span<const MeterRange> ranges() const { return ranges_; }

    struct Reading {
        double value = 0;
        bool overload = false;
    };
    // One reading now, integrated over `aperture` seconds.
    Reading measure(double aperture);
    // The value at the input as it truly is (no error, no noise) for the
    // function in use.
    double true_value(double aperture);
    // Takes the meter's input off the bench (a meter switched off, or off
    // the bus for good).
    void release();

private:
    void apply_input();
    std::pair<double, double> errors(int range);  // gain, offset of a range

    Twin& owner_;
    SignalNet::Terminal term_ = SignalNet::kNone;
    MeterFunc func_ = MeterFunc::DCV;
    std::span<const MeterRange> ranges_;
    int range_ = 0;
    bool auto_ = true;
    std::map<std::pair<int, int>, std::pair<double, double>> errors_;
};

// The reading as a meter's display shows it: rounded to the resolution.
double quantise(double v, double resolution);

}  // namespace sim
