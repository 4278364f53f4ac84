// What the maker's own multimeters (KOV DM7210, DM7310 and the 3780's DMM)
// share: the family's language (kov_protocol.h), a reading that takes its
// aperture, and its report -- 66 (operation complete, with OPC ON) when the
// reading waits as the reply, 102 when it is over range.
#pragma once

#include <span>
#include <string>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/meter.h"

namespace sim {

// A function of a KOV meter: its name in the language and its ranges.
struct KovFunction {
    const char* name;
    MeterFunc func;
    std::span<const MeterRange> ranges;
};

class KovMeter : public KovTwin {
public:
    void on_timer() override;

protected:
    KovMeter(const TwinSetup& s, std::string id, std::span<const KovFunction> functions, double aperture);

    // The function of that name, or nullptr.
    const KovFunction* function(const std::string& name) const;
    void select(const KovFunction& f);
    const KovFunction& selected() const { return *fn_; }
    // The smallest range of the function that holds |value|; -1 when none.
    int range_for(double value) const;
    // SEND: the next reading is reported (and becomes the reply).
    void send();
    // "<function> [AUTO | <value>]": the function in auto range, or in the
    // smallest range that holds the value (none: an execution error).
    Result function_command(const KovFunction& f, const KovCommand& c);
    // "MODE RUN" / "MODE TRIG"
    Result mode_command(const KovCommand& c);
    const std::string& last_reading() const { return last_; }
    void init_meter();
    void start_reading();

    Meter meter_;

private:
    std::span<const KovFunction> functions_;
    const KovFunction* fn_;
    double aperture_;
    bool run_ = false;
    bool pending_ = false;
    bool report_ = false;
    std::string last_;
};

}  // namespace sim
