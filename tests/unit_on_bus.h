// The simulated VDX540 on board 1 of a BusScenario, for tests of the
// station's DUT channel against the unit itself:
//
//   class MyTest : public mosk_test::UnitOnTheBus {};
//   TEST_F(MyTest, Something) {
//       g_config(block("Dut", "vdx540", 1, 1));
//       place_unit(1);
//       EXPECT_EQ(ask("ID?").substr(0, 6), "VDX540");
//   }
//
// The channel starts afresh and polls for events with "evmsg?", as the
// turn-on procedure sets it.
#pragma once

#include <memory>
#include <string>

#include "executive/globals.h"
#include "gpib/dutio.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/vdx540.h"
#include "tests/bus_fixture.h"

namespace mosk_test {

class UnitOnTheBus : public BusScenario {
protected:
    UnitOnTheBus() {
        gpib_set_timeout(30000);
        dut_channel_reset_all();
        g_run.event_query = "evmsg?";
    }
    ~UnitOnTheBus() override { dut_channel_reset_all(); }

    // The unit of `preset` at that address, its NV RAM in a folder of the test's.
    sim::Vdx540& place_unit(int primary, int secondary = -1, const char* preset = "default") {
        dut_ = std::make_unique<sim::Vdx540>(primary, sim::unit_preset(preset, 1), dir_.path(), nullptr, secondary);
        board1().bus().attach(*dut_);
        return *dut_;
    }
    // A query through the DUT channel and its reply; "(failed)" when either fails.
    std::string ask(const std::string& q) {
        char buf[256] = {};
        if (DutWrite(q) < 0 || DutRead(buf, sizeof buf) < 0) return "(failed)";
        return buf;
    }

    sim_test::TempDir dir_;
    std::unique_ptr<sim::Vdx540> dut_;
};

}  // namespace mosk_test
