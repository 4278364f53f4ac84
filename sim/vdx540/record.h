// A waveform record: what one acquisition sequence (or a reference memory)
// holds, with the settings it was taken with.
//
// Points are kept as 16-bit levels (256 to a converter level: 6400 a
// division): a sample is its code times 256, a hi-res or averaged point the
// mean to 1/256 of a level. Point k (0-based) lies at
//   t = (k - L * pos / 100) * xincr
// from the trigger.
//
//   sim::Record r = sim::acquire_record(job);
//   r.level(0)            // converter levels (-128..127.99)
//   r.volts(r.level(0))   // as the firmware reads it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/vdx540/front_end.h"
#include "sim/vdx540/settings.h"

namespace sim {

struct Record {
    Source source;
    AcqMode mode = AcqMode::Sample;
    ChannelSettings vertical;   // of the channel it came from
    double seconds_per_div = 500e-6;
    double xincr = 1e-5;        // seconds per point
    int length = 0;
    double trigger_position = 50;
    int acquisitions = 0;       // in the average or envelope
    std::vector<int16_t> wide;

    bool empty() const { return wide.empty(); }
    double level(size_t k) const { return wide[k] / 256.0; }
    // The width-1 point: a sample's code, an averaged point rounded to one.
    int8_t narrow(size_t k) const;
    double volts(double level) const {
        return (level / kLevelsPerDiv - vertical.position) * vertical.volts + vertical.offset;
    }
    double volts_per_level() const { return vertical.volts / kLevelsPerDiv; }
};

// A fast gaussian source for the unit's noise, seeded per acquisition.
class NoiseSource {
public:
    explicit NoiseSource(uint64_t seed);
    double gauss();
    uint64_t next();

private:
    uint64_t s_[4];
    double spare_ = 0;
    bool has_spare_ = false;
};

// What one record is made from.
struct RecordJob {
    const FrontEnd* fe = nullptr;
    const Converter* converter = nullptr;
    const Signal* input = nullptr;  // at the channel's input, volts
    AcqMode mode = AcqMode::Sample;
    int acquisitions = 1;           // averaged or enveloped
    std::vector<double> triggers;   // program seconds of the trigger instants (one or more)
    double seconds_per_div = 500e-6;
    int length = 500;
    double trigger_position = 50;
    double clock_error = 0;         // the sample clock's fractional error
    uint64_t seed = 1;
    Source source;
};

Record acquire_record(const RecordJob& job);

}  // namespace sim
