// The unit's automatic measurements, computed from an acquired record as
// its firmware does: levels from the record's points, volts by its
// settings, times by its point spacing.
//
// The top and base of a waveform come from its extremes (MINMAX) or from
// the most common levels above and below the middle (HISTOGRAM). RMS is
// about the mean. A period (and frequency) is a whole cycle between two
// crossings of the middle level in the same direction -- a high half and a
// low half, so rising, falling, rising or falling, rising, falling -- with
// a hysteresis of 5 % of the amplitude; a record without a whole cycle
// fails the measurement.
//
//   sim::Measured m = sim::measure(record, sim::MeasType::Frequency, false);
//   m.ok() ? m.value : 9.9e37, and m.event (2202) to queue
#pragma once

#include <string>

#include "sim/vdx540/record.h"

namespace sim {

enum class MeasType { Amplitude, Pk2Pk, Frequency, Period, Rms, Mean, Maximum, Minimum, High, Low };

struct Measured {
    double value = 9.9e37;
    int event = 0;  // an event that tells why it failed (0: none)
    std::string text;
    bool ok() const { return event == 0; }
};

Measured measure(const Record& r, MeasType type, bool histogram);

}  // namespace sim
