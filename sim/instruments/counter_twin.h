// What the maker's two counters (KOV DC7210, the 3780's counter) share on
// the bench: the inputs (counter_input.h), a gate of a second per reading,
// and the report of a reading in the family's language (kov_protocol.h):
// with OPC ON, status 66 when the reading waits as the reply.
#pragma once

#include <string>

#include "sim/instruments/counter_input.h"
#include "sim/instruments/kov_protocol.h"

namespace sim {

class KovCounter : public KovTwin {
public:
    void on_timer() override;

protected:
    KovCounter(const TwinSetup& s, std::string id, const CounterInputSpec& spec);
    // A reading begins (its gate opens); it reports when the gate closes.
    void gate();
    // The last reading's text (0 when the input did not trigger).
    const std::string& last() const { return last_; }

    CounterInput in_;
    CountFunc func_ = CountFunc::Freq;
    int averages_ = 1;

private:
    bool pending_ = false;
    std::string last_ = "0";
};

}  // namespace sim
