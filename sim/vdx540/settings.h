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

struct Settings {
    // The data range and source of a waveform transfer.
    int data_start = 1;
    int data_stop = 500;
    int data_width = 1;
    Source data_source;
    // Channels on display.
    std::array<bool, 4> select = {true, false, false, false};
};

// Settings that the unit keeps through "*RST", a cold start and a power cycle
// (in NV RAM): the way replies are written.
struct Communication {
    bool header = true;
    enum Encoding { RiBinary, RpBinary, SriBinary, SrpBinary, Ascii } encoding = RiBinary;
};

}  // namespace sim
