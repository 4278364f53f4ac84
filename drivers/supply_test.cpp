// The power-supply drivers: strings on the wire, live limits, refusals.
#include <gtest/gtest.h>

#include <string>

#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/instr_fixture.h"

namespace {

using mosk_test::Msgs;

class Supply : public mosk_test::InstrScenario {
protected:
    int16_t ps(const char* command, int16_t unit = 1) {
        clear_error();
        return Ps(command, unit, &value);
    }
    double value = 0;
};

TEST_F(Supply, Ps7210OutputsAndItsPowerEnvelope) {
    mosk_test::StatusDevice& d = device(6);
    inventory(block("Ps", "ps7210", 1, 6));
    ASSERT_EQ(ps("VOLT 0;VOLT -5;VOLT 12.5;AMP 0.5;AMP -1.5;OUT ON;OUT OFF"), 0) << last_error();
    EXPECT_EQ(d.messages(), (Msgs{"VPOS 0.000000", "VNEG 0.000000", "VNEG -5.000000", "VPOS 12.500000",
                                  "IPOS 0.500000", "INEG -1.500000", "OUT ON", "OUT OFF"}));

    // Above 15 V the current limit falls to 0.75 A.
    ASSERT_EQ(ps("RESET;VOLT 20"), 0) << last_error();
    const size_t sent = d.messages().size();
    EXPECT_EQ(ps("AMP 1.0"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 1 AMP WOULD EXCEED PS RANGE");
    EXPECT_EQ(d.messages().size(), sent);
    ASSERT_EQ(ps("AMP -0.75"), 0);

    // Above 0.75 A the voltage limit falls to 15 V; RESET restores both.
    ASSERT_EQ(ps("RESET;AMP 1.0"), 0);
    EXPECT_EQ(ps("VOLT 20"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 20 VOLT WOULD EXCEED PS RANGE");
    ASSERT_EQ(ps("RESET;VOLT 20;RESET;AMP 1.5;RESET;VOLT -32"), 0) << last_error();
    EXPECT_EQ(d.messages().back(), "VNEG -32.000000");

    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"AMP 0.01", "DRIVER ERROR-> 0.01 AMP WOULD EXCEED PS RANGE"},
        {"VOLT 32.5", "DRIVER ERROR-> 32.5 VOLT WOULD EXCEED PS RANGE"},
        {"VOLT", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR PS VOLT COMMAND."},
        {"VOLT FIVE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PS VOLT COMMAND FIVE"},
        {"OUT", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR PS OUT COMMAND."},
        {"OUT UP", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PS7210 OUT COMMAND UP"},
        {"VOLTS 5", "DRIVER ERROR-> Kov PS7210 COMMAND <VOLTS> NOT SUPPORTED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ps(c.command), -1) << c.command;
        EXPECT_EQ(last_error(), c.message);
    }
}

TEST_F(Supply, Ps7210RefusalOnItsOwnSide) {
    mosk_test::StatusDevice& d = device(6);
    inventory(block("Ps", "ps7210", 1, 6));
    d.status_after("VPOS 14.000000", 98);
    EXPECT_EQ(ps("VOLT 14"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 14 VOLT WOULD EXCEED PS RANGE");
    // A refusal still standing when the next command comes stops it.
    d.post(98);
    EXPECT_EQ(ps("OUT ON"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> PS7210 PS HAS INTERNAL ERROR");
    d.post(97);
    EXPECT_EQ(ps("OUT ON"), -1);
    d.post(0);
    EXPECT_EQ(ps("OUT ON"), 0);
}

TEST_F(Supply, Ps7204) {
    mosk_test::StatusDevice& d = device(4);
    inventory(block("Ps", "ps7204", 2, 4));
    ASSERT_EQ(ps("VOLT -30;AMP 0.3;OUT ON;RESET", 2), 0) << last_error();
    EXPECT_EQ(d.messages(), (Msgs{"VO -30.000000", "CU 0.300000", "OUT ON", "INIT"}));
    EXPECT_EQ(ps("AMP 0.31", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 0.31 AMP WOULD EXCEED PS RANGE");
    EXPECT_EQ(ps("OUT 1", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PS7204 OUT COMMAND 1");
    d.status_after("VO 29.000000", 98);
    EXPECT_EQ(ps("VOLT 29", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 29 VOLT WOULD EXCEED PS RANGE");
}

TEST_F(Supply, Dp4400SettingStrings) {
    mosk_test::StatusDevice& d = device(5);
    inventory(block("Ps", "dp4400", 1, 5) + block("Ps", "dp4400", 6, 15));
    struct Case {
        const char* command;
        const char* wire;
    } cases[] = {
        {"VOLT 0.05", "V1+0005000"},  {"VOLT 100", "V3+0100000"}, {"VOLTS 5", "V1+0500000"},
        {"VOLT 12.5", "V2+0125000"},  {"VOLT -0.5", "V1-0050000"}, {"VOLT 0", "V1+0000000"},
        {"AMP -0.02", "A-020000"},    {"AMP 0.1", "A+100000"},     {"RESET", "V1+0000000"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ps(c.command), 0) << c.command << ": " << last_error();
        EXPECT_EQ(d.messages().back(), c.wire) << c.command;
    }
    ASSERT_EQ(ps("VOLT 7;OUT OFF;OUT ON"), 0);
    EXPECT_EQ(Msgs(d.messages().end() - 3, d.messages().end()), (Msgs{"V1+0700000", "V1+0000000", "V1+0700000"}));

    const size_t sent = d.messages().size();
    struct Refusal {
        const char* command;
        const char* message;
    } refusals[] = {
        {"VOLT 100.5", "DRIVER ERROR-> 100.5 VOLT WOULD EXCEED DP4400 RANGE"},
        {"VOLT -101", "DRIVER ERROR-> 101 VOLT WOULD EXCEED DP4400 RANGE"},
        {"AMP -0.2", "DRIVER ERROR-> -0.2 AMP WOULD EXCEED DP4400 RANGE"},
        {"OUT HALF", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PS VOLT COMMAND HALF"},
        {"ACCURACY OHMS", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PS ACCURACY COMMAND OHMS"},
        {"ACCURACY", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR PS ACCURACY COMMAND."},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(ps(r.command), -1) << r.command;
        EXPECT_EQ(last_error(), r.message);
    }
    EXPECT_EQ(d.messages().size(), sent);
    EXPECT_EQ(ps("VOLT 1", 6), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> MAXIMUM PS UNIT IS 5");
}

TEST_F(Supply, Dp4400AccuracyOfItsLastSetting) {
    device(5);
    inventory(block("Ps", "dp4400", 1, 5));
    ASSERT_EQ(ps("VOLT 5;ACCURACY VOLT"), 0);
    EXPECT_NEAR(value, 5 * 1e-5 + 1e-5, 1e-15);  // 10 ppm + 10 uV on the 10 V range
    ASSERT_EQ(ps("VOLT -50;ACCURACY VOLTS"), 0);
    EXPECT_NEAR(value, 50 * 1e-5 + 1e-4, 1e-15);
    ASSERT_EQ(ps("AMP 0.02;ACCURACY AMP"), 0);
    EXPECT_NEAR(value, 0.02 * 1e-4 + 1e-6, 1e-15);
    ASSERT_EQ(ps("RESET;ACCURACY VOLT"), 0);
    EXPECT_NEAR(value, 1e-5, 1e-15);
}

TEST_F(Supply, ManualSupplyTellsTheOperator) {
    inventory(block("*Ps", "hp6216a", 3, 0));
    ASSERT_EQ(ps("RESET;RESET", 3), 0) << last_error();
    EXPECT_EQ(first_screen_with("SET: hp6216a (PS unit 3) OUTPUT Control to OFF or 0.0 Volt"), 0);
    EXPECT_EQ(screens().size(), 1u);
    ASSERT_EQ(ps("VOLTS 5;AMP -0.25;OUT ON;RESET", 3), 0) << last_error();
    EXPECT_TRUE(saw("SET: hp6216a (PS unit 3) VOLTAGE Control to 5.00000 V"));
    EXPECT_TRUE(saw("SET: hp6216a (PS unit 3) CURRENT Control to -250.000 mA"));
    EXPECT_TRUE(saw("SET: hp6216a (PS unit 3) OUTPUT Control to ON"));
    EXPECT_EQ(screens().size(), 5u);
    EXPECT_EQ(ps("VOLTS 101", 3), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Ps VOLTS 101 requested setting out of range");
    EXPECT_EQ(ps("OUT", 3), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO ARGUMENT GIVEN FOR PS OUT COMMAND.");
    EXPECT_EQ(ps("NATIVE OUT1", 3), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> PS COMMAND <NATIVE> NOT SUPPORTED");
}

}  // namespace
