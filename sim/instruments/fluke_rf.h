// The Fluke 6060 family's generators (6060A, 6060B, 6061A): one model with
// each one's range (see fl6060a.cpp for the language).
#pragma once

#include <memory>

#include "sim/instruments/twin.h"

namespace sim {

struct FlukeRange {
    double min_hz;
    double min_dbm;
    const char* id;
};

std::unique_ptr<Twin> make_fluke_rf(const TwinSetup& s, const FlukeRange& range);

// The generator's setting and what reaches its terminal (tests).
struct RfSetting {
    double hz = 0, vrms = 0;  // at the connector
    bool on = false;
    double true_hz = 0, true_vrms = 0;  // at the terminal into 50 ohms
};
// The setting of a 6060-family twin; nullopt-like (false) for another twin.
bool fluke_setting(const Twin& t, RfSetting* out);

}  // namespace sim
