// The sine generator's path through the station's own router configuration:
// relays of the scanner for the programmable generator, the operator's
// cables for the manual ones.
#include <gtest/gtest.h>

#include "config/config.h"
#include "config/r_config.h"
#include "instruments/os_route.h"
#include "sim/scripted_device.h"
#include "testlib/dut_helpers.h"
#include "testlib/tmode.h"
#include "tests/bus_fixture.h"

namespace {

using V = std::vector<std::string>;

class ChannelPath : public mosk_test::BusScenario {
protected:
    void SetUp() override {
        station_files();
        ASSERT_EQ(read_r_config(), 0) << last_error();
        set_instr_layer_started(true);
        ASSERT_EQ(load_inventory(), 0) << last_error();
        board0().bus().attach(scanner);
        channel_path_reset();
    }
    void TearDown() override {
        free_r_config();
        router_forget();
        env("TMODE", "OFF");
        read_tmode();
    }
    // Screens shown to the operator from `from` on that hold the text.
    int shown(size_t from, const std::string& text) const {
        int n = 0;
        for (size_t k = from; k < screens().size(); ++k) n += screens()[k].find(text) != std::string::npos;
        return n;
    }
    sim::ScriptedDevice scanner{7};
};

TEST_F(ChannelPath, TheProgrammableGeneratorGoesThroughTheScanner) {
    ASSERT_EQ(channel_path(2, 0, 100e6), 0) << last_error();
    ASSERT_EQ(channel_path(1, 3, 100e6), 0) << last_error();
    ASSERT_FALSE(scanner.messages().empty());
    EXPECT_NE(scanner.messages().front().find("CL 202"), std::string::npos) << scanner.messages().front();
    EXPECT_NE(scanner.messages().back().find("700"), std::string::npos) << scanner.messages().back();
}

TEST_F(ChannelPath, ManualGeneratorsAreChosenByFrequencyAndCabledByTheOperator) {
    env("TMODE", "M");
    read_tmode();
    size_t from = screens().size();
    ASSERT_EQ(channel_path(1, 0, 100e6), 0) << last_error();
    EXPECT_GE(shown(from, "SG253"), 1);
    EXPECT_EQ(shown(from, "SG254"), 0);

    // The same routing again asks nothing.
    from = screens().size();
    ASSERT_EQ(channel_path(1, 0, 120e6), 0);
    EXPECT_EQ(screens().size(), from);

    // 245 MHz and above: the other generator, after a reset of the routing.
    from = screens().size();
    ASSERT_EQ(channel_path(1, 0, 245e6), 0) << last_error();
    EXPECT_GE(shown(from, "SG254"), 1);
    EXPECT_NE(std::find(scanner.messages().begin(), scanner.messages().end(), "RST"), scanner.messages().end());

    // Another channel pair is a change too.
    from = screens().size();
    ASSERT_EQ(channel_path(1, 2, 300e6), 0) << last_error();
    EXPECT_GE(shown(from, "POWER SPLITTER"), 1);
}

}  // namespace
