// The DUT channel's own edge cases against the simulated VDX540 on the
// emulated bus: the address search with secondary addresses, and a unit
// switched off and on again under a station that keeps writing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/config.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "sim/vdx540/vdx540.h"
#include "tests/unit_on_bus.h"

namespace {

class DutChannelOnTheUnit : public mosk_test::UnitOnTheBus {
protected:
    sim::Vdx540& place(int primary, int secondary = -1) { return place_unit(primary, secondary); }
};

TEST_F(DutChannelOnTheUnit, SearchFindsTheUnitAtAnotherPrimaryAndSecondaryAddress) {
    g_config(block("Dut", "vdx540", 1, 1, "n/a", "ISADDRESS \"0\""));
    place(12, 5);
    EXPECT_EQ(ask("ID?").substr(0, 6), "VDX540") << last_error();
    EXPECT_EQ(dut_channel().address, static_cast<int16_t>(112 + (0x60 + 5) * 256));
    EXPECT_EQ(inventory()->address, 12);
    EXPECT_EQ(inventory()->secondary, 5);
    EXPECT_EQ(dut_channel().status_mode, 2);
    EXPECT_FALSE(saw("Spurious SRQ"));
}

TEST_F(DutChannelOnTheUnit, UnitSwitchedOffAndOnAgain) {
    g_config(block("Dut", "vdx540", 1, 1));
    sim::Vdx540& dut = place(1);
    ASSERT_EQ(ask("ID?").substr(0, 6), "VDX540") << last_error();

    dut.power_off();
    clear_error();
    EXPECT_EQ(DutWrite("CH1:VOLTS 0.1"), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> WRITE FAILED");

    dut.power_on();
    plat::sleep_us(10000000);  // the unit boots
    // The executive initialises the DUT again before the next test.
    ASSERT_EQ(dut_init(), 0) << last_error();
    EXPECT_EQ(ask("DATA:START?;STOP?;WIDTH?"), "1;500;1");
    EXPECT_FALSE(saw("UNEXPECTED EVENT"));
}

}  // namespace
