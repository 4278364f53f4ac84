// The station's own routines against odd station files and settings: each
// ends in the station's message or carries on with what the file holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "platform/clock.h"
#include "tests/scenario.h"
#include "tests/tmux_session.h"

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

// The program itself, before its screen: a bus trace file that cannot be
// written stops it with the reason and status 1 instead of running without
// the trace that was asked for.
TEST(StationProgram, UnwritableBusTraceStopsTheStart) {
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    mosk_test::DriveTree drives;
    const std::string trace = (drives.root() / "no-folder" / "bus.txt").string();
    const std::string cmd = "MOSKSIMTRACE=" + mosk_test::sh_quoted(trace) + " MOSKSIM=" +
                            mosk_test::sh_quoted((drives.root() / "sim").string()) + " " +
                            mosk_test::sh_quoted(program) + " </dev/null 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out.rfind("test: MOSKSIMTRACE=" + trace + ": the bus trace cannot be written there (", 0),
              0u)
        << out;
}

}  // namespace
