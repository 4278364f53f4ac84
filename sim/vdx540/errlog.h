// The unit's error log: texts the firmware (and "ERRLOG:ADD") enters,
// kept in NV RAM so that they outlive a power cycle.
//
// The firmware logs what a technician must know of the unit itself: a
// failed self-calibration, failed power-up diagnostics, the constants
// restored by a cold start, a constant write refused by the protect switch,
// a power-up in the service position of the mode switch. The log holds about
// a kilobyte of text; an entry that no longer fits is not kept.
//
//   sim::ErrorLog log(nv);
//   log.add("Calibration constants restored, Tue Nov 15 10:00:00 1994");
//   log.first()  ->  the oldest entry;  log.next() -> the one after, or nothing
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/vdx540/nvram.h"

namespace sim {

class ErrorLog {
public:
    static constexpr int64_t kStart = 7168;  // where the log lies in the NV RAM
    static constexpr int64_t kBytes = 1024;

    explicit ErrorLog(NvRam& nv) : nv_(nv) {}

    std::vector<std::string> entries() const;
    // False (nothing kept) when the entry does not fit.
    bool add(const std::string& text);
    void clear();
    // Bytes of text the log holds.
    size_t used() const;

    // The reading cursor of ERRLOG:FIRST? and ERRLOG:NEXT?.
    std::optional<std::string> first();
    std::optional<std::string> next();

private:
    NvRam& nv_;
    size_t cursor_ = 0;
};

}  // namespace sim
