// The station's DUT channel and init_dut against the simulated VDX540: the
// unit is found, initialised, and answers service requests as the channel
// expects, from the first exchange after power-on on.
#include <gtest/gtest.h>

#include <cstring>

#include "executive/globals.h"
#include "gpib/dutio.h"
#include "sim/vdx540/vdx540.h"
#include "tests/unit_on_bus.h"

namespace {

class DutCore : public mosk_test::UnitOnTheBus {
protected:
    sim::Vdx540& place(int address, const char* preset = "default") {
        g_config(block("Dut", "vdx540", 1, 101));
        return place_unit(address, -1, preset);
    }
};

// The first use opens the channel: the probe, "*STB?", init_dut with its
// "*RST;*OPC" wait. The unit's power-on event never reaches the station.
TEST_F(DutCore, FirstUseFindsAndInitialisesTheUnit) {
    for (int address : {1, 9}) {
        SCOPED_TRACE(address);
        dut_channel_reset_all();
        place(address);
        EXPECT_EQ(ask("ID?"), "VDX540,CF:91.1CT,FV:1.3") << last_error();
        EXPECT_FALSE(saw("Spurious SRQ"));
        EXPECT_FALSE(saw("UNEXPECTED EVENT"));
        EXPECT_EQ(ask("DATA:START?;STOP?;WIDTH?"), "1;500;1");
    }
}

// An internal calibration reported through the channel's wait, as spc does.
TEST_F(DutCore, InternalCalibrationReportsOperationComplete) {
    place(1);
    ASSERT_EQ(ask("ID?").substr(0, 6), "VDX540");
    DutSrqOK();
    ASSERT_GT(DutWrite("CALIBRATE INTERNAL; *OPC"), 0);
    int16_t event = 0;
    EXPECT_GT(DutWait(&event, 600), 0);
    EXPECT_EQ(event, 402);
    while (DutWait(&event, 0) > 0) {
    }
    DutSrqNOK();
    EXPECT_EQ(ask("LONGCONSTANT:AT? 4108"), "548");
    EXPECT_FALSE(saw("Spurious SRQ"));
}

// A command the unit refuses shows as a spurious service request with its
// event, as the operator must see it.
TEST_F(DutCore, RefusedCommandIsShownToTheOperator) {
    place(1);
    ASSERT_EQ(ask("ID?").substr(0, 6), "VDX540");
    ASSERT_GT(DutWrite("DATA:START 1;CH?:COUPLING GND"), 0);
    ask("ID?");
    EXPECT_TRUE(saw("Spurious SRQ, status=32, event=113"));
    EXPECT_TRUE(saw("Undefined header - CH?:COUPLING"));
}

}  // namespace
