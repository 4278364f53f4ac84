// The unit's front-panel settings: what "*RST" and "RECALL:SETUP FACTORY"
// put back, and what "SAVE:SETUP" keeps.
#pragma once

#include <array>
#include <string>

namespace sim {

// A waveform the unit can name as a source: CH1..CH4, MATH1..MATH3, REF1..REF4.
struct Source {
    enum Kind { Channel, Math, Ref } kind = Channel;
    int number = 1;
    std::string name() const;
    bool operator==(const Source& o) const { return kind == o.kind && number == o.number; }
};

struct ChannelSettings {
    double volts = 0.1;     // per division
    double position = 0;    // divisions
    double offset = 0;      // volts
    enum Coupling { Dc, Ac, Gnd } coupling = Dc;
    bool fifty = false;     // 50 ohm input (else 1 Mohm)
    enum Bandwidth { Full, Twenty, Hundred } bandwidth = Full;
    bool noisygain = false; // dither added before the converter
};

enum class AcqMode { Sample, HiRes, Average, Envelope };

struct TriggerSettings {
    bool normal = false;  // NORMAL mode (else AUTO)
    bool pulse = false;   // TYPE PULSE (else EDGE)
    // Edge trigger: source 1..4 a channel, 0 the line, 5 the auxiliary input.
    int source = 1;
    bool falling = false;
    enum Coupling { Dc, Ac, NoiseRej, HfRej, LfRej } coupling = Dc;
    double level = 0;  // volts
    // The pulse trigger as set (its physics is the trigger model's).
    int pulse_source = 1;
    bool runt = false;          // CLASS RUNT (else GLITCH)
    int glitch_polarity = 0;    // 0 positive, 1 negative, 2 either
    bool glitch_reject = false; // FILTER REJECT (else ACCEPT)
    double glitch_width = 2e-9;
    int runt_polarity = 0;
    double runt_high = 0.8, runt_low = 0.2;
    std::string sigcompslope;   // as sent
};

struct Settings {
    std::array<ChannelSettings, 4> ch{};
    // Time base and record.
    double seconds_per_div = 500e-6;
    int record_length = 500;
    double trigger_position = 50;  // percent of the record before the trigger
    double delay_seconds_per_div = 500e-6;
    bool delayed = false;
    // Acquisition.
    AcqMode mode = AcqMode::Sample;
    int num_avg = 16;
    int num_env = 10;
    bool stop_after_sequence = false;
    TriggerSettings trigger;
    // Measurement.
    bool histogram = false;  // METHOD HISTOGRAM (else MINMAX)
    Source meas_source;      // SOURCE1: what is measured
    Source meas_source2;     // SOURCE2: the second waveform of a two-source measurement
    int meas_type = 0;       // index into the measurement types
    // The data range and source of a waveform transfer.
    int data_start = 1;
    int data_stop = 500;
    int data_width = 1;
    Source data_source;
    // Channels on display, zoom.
    std::array<bool, 4> select = {true, false, false, false};
    bool zoom = false;
    double zoom_vertical = 1;
};

// Settings that the unit keeps through "*RST", a cold start and a power cycle
// (in NV RAM): the way replies are written.
struct Communication {
    bool header = true;
    enum Encoding { RiBinary, RpBinary, SriBinary, SrpBinary, Ascii } encoding = RiBinary;
};

}  // namespace sim
