// The station's own routines against odd station files and settings: each
// ends in the station's message or carries on with what the file holds.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/scenario.h"

namespace {

class StationFiles : public mosk_test::Scenario {
protected:
    ~StationFiles() override { plat::set_fast_clock(was_fast_); }

private:
    bool was_fast_ = plat::fast_clock();
};

// The simulated station runs on the fast clock unless MOSKSIMCLOCK says
// "real"; MOSKPORTS set but empty is the simulated station, as the port space
// takes it.
TEST_F(StationFiles, ClockFollowsThePortSpaceAndMoskSimClock) {
    struct Case {
        const char* ports;  // nullptr: not set
        const char* clock;
        bool fast;
    } cases[] = {
        {nullptr, nullptr, true}, {"sim", nullptr, true}, {"", nullptr, true},
        {"sim", "", true},        {nullptr, "fast", true}, {nullptr, "real", false},
        {"", "real", false},      {"io", nullptr, false},  {"io", "fast", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MOSKPORTS=") + (c.ports ? c.ports : "(unset)") +
                     " MOSKSIMCLOCK=" + (c.clock ? c.clock : "(unset)"));
        reset_globals();
        if (c.ports) env("MOSKPORTS", c.ports);
        else unenv("MOSKPORTS");
        if (c.clock) env("MOSKSIMCLOCK", c.clock);
        else unenv("MOSKSIMCLOCK");
        plat::set_fast_clock(!c.fast);
        // No dutlist: the station says so and ends at once.
        keys().add(plat::keys::RETURN);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(plat::fast_clock(), c.fast);
    }
}

}  // namespace
