#include "testlib/setup_dut.h"

#include <gtest/gtest.h>

#include <deque>

#include "testlib/dut_double.h"
#include "testlib/dut_helpers.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

const char kSetup[] =
    "CONTROL ( TEST = SETUP_DUT (\n"
    "  TEXT = HELPTOPIC ( \"NONE\" )\n"
    "  TEXT = REC_LENGTHS ( \"500\" \"1000\" \"2500\" )\n"
    "  TEXT = SHIP_REV ( \"FV:1.4\" )\n"
    "  SECTION = CAL (\n"
    "    TEXT = OPER_WARMUP ( \"Warm the unit up.\" )\n"
    "    TEXT = ENTER_TEMP ( \"Read the room thermometer.\" )\n"
    "    STEP = 1 ( NAME \"station temperature\"\n"
    "      TEXT = CONNECT_PWR ( \"Connect the power cord.\" )\n"
    "      TEXT = CONNECT_SM ( \"Connect the GPIB cable.\" )\n"
    "      TEXT = TURN_ON ( \"Switch the unit on.\" )\n"
    "      VARIABLE = HUMIDITY ( VALUE 80 )\n"
    "      SPECTYPE = CAL ( UNITS \"deg\" ABSOLUTE 18, 28 ) ) ) ) )\n";

class SetupDut : public DutBench {
protected:
    void SetUp() override {
        control(kSetup);
        dut.answer("ID?", "VDX540,SN B012345,FV:1.3\nsecond line\n");
        // The operator reads the thermometer and the hygrometer.
        keys().responder = [this](const std::string& screen, plat::ScriptedKeys& k) {
            if (screen.find("PLEASE ENTER THE TEMPERATURE") != std::string::npos && !temperatures.empty()) {
                k.text(temperatures.front() + "\n");
                temperatures.pop_front();
            } else if (screen.find("PLEASE ENTER THE HUMIDITY") != std::string::npos) {
                k.text(humidity + "\n");
            } else {
                k.add(plat::keys::RETURN);
            }
        };
    }
    std::deque<std::string> temperatures{"22"};
    std::string humidity = "45";
};

TEST_F(SetupDut, TheUnitIsSetUpAfterTheOperatorsInstructions) {
    ASSERT_EQ(setup_dut(), 0) << last_error();
    EXPECT_EQ(g_run.event_query, "evmsg?");
    EXPECT_EQ(dut_firmware(), "FV:1.3");
    EXPECT_EQ(record_length_count(), 3);
    EXPECT_EQ(record_length(2), 2500);
    const V sent = dut.commands();
    const V tail(sent.end() - 10, sent.end());
    EXPECT_EQ(tail, (V{"ID?", "RECALL:SETUP FACTORY", "DATA:START 1;STOP 500", "DATA:ENCDG SRIBINARY", "HEADER OFF",
                       "DESE 255", "*ESE 255", "*SRE 32", "SAVE:SETUP 1", "CLEARMENU"}));
    // Instructions in their order, each acknowledged.
    const int warmup = first_screen_with("Warm the unit up."), power = first_screen_with("Connect the power cord.");
    const int cable = first_screen_with("Connect the GPIB cable."), on = first_screen_with("Switch the unit on.");
    EXPECT_TRUE(warmup >= 0 && warmup < power && power < cable && cable < on);
    EXPECT_FALSE(saw("Read the room thermometer."));
    EXPECT_FALSE(saw("Warning:"));
    EXPECT_EQ(g_run.info[INFO_TEMPERATURE], "22.00");
    EXPECT_FALSE(dut_channel().srq_expected);
}

TEST_F(SetupDut, TemperatureOutsideTheLimitsIsAskedThreeTimesThenTheSetUpGoesOn) {
    temperatures = {"12", "35", "40"};
    humidity = "85";
    ASSERT_EQ(setup_dut(), 0) << last_error();
    EXPECT_TRUE(saw("Warning: Temperature of 12 deg. is below minimum requirement of 18 deg."));
    EXPECT_TRUE(saw("Warning: Temperature of 35 deg. exceeds maximum recommended of 28 deg."));
    EXPECT_TRUE(saw("Warning: Temperature of 40 deg. exceeds maximum recommended of 28 deg."));
    EXPECT_TRUE(saw("Warning: Humidity of 85 % exceeds maximum recommended of 80 %"));
    EXPECT_TRUE(temperatures.empty());

    temperatures = {"12", "25"};
    ASSERT_EQ(setup_dut(), 0);
    EXPECT_TRUE(temperatures.empty()) << "a reading in range ends the readings";
}

TEST_F(SetupDut, ManualGeneratorModeAsksForTheRoomTemperatureOnlyAndNoHumidity) {
    set_tmode("M");
    humidity = "99";
    ASSERT_EQ(setup_dut(), 0) << last_error();
    EXPECT_TRUE(saw("Read the room thermometer."));
    EXPECT_FALSE(saw("PLEASE ENTER THE HUMIDITY"));
    EXPECT_FALSE(saw("Warning: Humidity"));
}

TEST_F(SetupDut, AUnitOfAnotherTypeIsRefused) {
    dut.answer("ID?", "VDX520,SN B012345,FV:1.3\n");
    const int beeps = beep_count();
    EXPECT_EQ(setup_dut(), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(SETUP_DUT) DUT ID DOES NOT MATCH SELECTED DUT TYPE");
    EXPECT_TRUE(saw("DUT ID DOES NOT MATCH SELECTED DUT TYPE"));
    EXPECT_TRUE(saw("VDX520,SN B012345,FV:1.3"));
    EXPECT_GT(beep_count(), beeps);
    EXPECT_EQ(dut.count("RECALL:SETUP FACTORY"), 0);
    EXPECT_FALSE(dut_channel().srq_expected);
}

TEST_F(SetupDut, AnUnshippableFirmwareIsWarnedAboutThreeTimesWhenAsked) {
    ASSERT_EQ(setup_dut(), 0);
    EXPECT_FALSE(saw("INCORRECT FIRMWARE REVISION")) << "only with TMODE V";
    set_tmode("v");
    temperatures = {"22"};
    ASSERT_EQ(setup_dut(), 0) << last_error();
    EXPECT_EQ(count_screens("ONLY FIRMWARE REV FV:1.4 IS SHIPPABLE"), 3);
    EXPECT_TRUE(saw("INCORRECT FIRMWARE REVISION"));
}

}  // namespace
