// The multimeter drivers: the strings on the wire and the replies they take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/instr_fixture.h"
#include "platform/clock.h"

namespace {

using mosk_test::Msgs;

class Multimeter : public mosk_test::InstrScenario {
protected:
    // The meter of `driver` at address 22 as Dm unit 1.
    mosk_test::StatusDevice& meter(const char* driver) {
        mosk_test::StatusDevice& d = device(22);
        inventory(block("Dm", driver, 1, 22));
        return d;
    }
    int16_t dm(const char* command) {
        clear_error();
        value = -1;
        return Dm(command, &value, 1);
    }
    double value = 0;
};

// ---- HP 3456A ----

TEST_F(Multimeter, Hp3456aFunctionsRangesAndSettings) {
    mosk_test::StatusDevice& d = meter("hp3456a");
    struct Case {
        const char* command;
        Msgs wire;
    } cases[] = {
        {"RESET", {"HS0F1R1Z0T1"}},
        {"RANGE 0.05 DCV;MODE ACV", {"R2", "R3", "S0F2"}},  // AC volts has no 0.1 V range
        {"MODE DCV;RANGE 5 DCV", {"S0F1", "R4"}},
        {"RANGE -10 DCV", {"R4"}},
        {"RANGE 1000 DCV", {"R6"}},
        {"MODE OHMS;RANGE 2e6 OHMS", {"S0F4", "R7"}},
        {"MODE DCV", {"R6", "S0F1"}},  // from an ohms range above 1000 V
        {"MODE 4OHMS;RANGE AUTO", {"S0F5", "R1"}},
        {"AUTO ON;AUTOZERO OFF", {"Z1", "Z0"}},
        {"TRIG INT;TRIG EXT;TRIG SINGLE", {"T1", "T2", "T3"}},
        {"NATIVE F1", {"F1 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t before = d.messages().size();
        ASSERT_EQ(dm(c.command), 0) << last_error();
        EXPECT_EQ(Msgs(d.messages().begin() + static_cast<long>(before), d.messages().end()), c.wire);
    }
}

TEST_F(Multimeter, Hp3456aRangeQueriesAndRefusals) {
    mosk_test::StatusDevice& d = meter("hp3456a");
    ASSERT_EQ(dm("MODE OHMS;RANGE 2000 OHMS;RANGE?"), 0);
    EXPECT_EQ(value, 10000);
    ASSERT_EQ(dm("TESTAMPS?"), 0);
    EXPECT_EQ(value, 0.0001);
    ASSERT_EQ(dm("TESTAMPS? 150"), 0);
    EXPECT_EQ(value, 0.001);
    ASSERT_EQ(dm("MODE DCV;RANGE 0.5 DCV;RANGE?"), 0);
    EXPECT_EQ(value, 1);
    const size_t sent = d.messages().size();

    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"RANGE 5 OHMS", "DRIVER ERROR-> DMM MODE SETTING DOES NOT MATCH WITH 'DMM RANGE 5 OHMS'"},
        {"RANGE 5", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DMM 'RANGE 5' COMMAND."},
        {"RANGE 1200 DCV", "DRIVER ERROR-> OVER RANGE VALUE 1200 IS GIVEN FOR DMM 'RANGE'"},
        {"RANGE TEN DCV", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DMM 'RANGE' COMMAND TEN"},
        {"TESTAMPS? 2E9", "DRIVER ERROR-> OVER RANGE VALUE 2e+09 IS GIVEN FOR DMM 'TESTAMPS?'"},
        {"MODE DCA", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DMM 'MODE' COMMAND DCA"},
        {"MODE", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DMM 'MODE' COMMAND."},
        {"AUTO MAYBE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DMM 'AUTO' COMMAND MAYBE"},
        {"TRIG", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DMM 'TRIG' COMMAND."},
        {"FUNC DCV", "DRIVER ERROR-> HP 3456A COMMAND <FUNC> NOT SUPPORTED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm(c.command), -1) << c.command;
        EXPECT_EQ(last_error(), c.message);
    }
    ASSERT_EQ(dm("RANGE AUTO;RANGE?"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> CAN NOT RETURN RANGE, DMM IS IN AUTORANGE");
    ASSERT_EQ(dm("TESTAMPS?"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> CAN NOT RETURN CURRENT 'TESTAMPS?', DMM IS IN AUTORANGE");
    EXPECT_EQ(d.messages().size(), sent + 1);  // only the R1
}

TEST_F(Multimeter, Hp3456aReadingAndWhatEndsIt) {
    mosk_test::StatusDevice& d = meter("hp3456a");
    ASSERT_EQ(dm("TRIG SINGLE"), 0);
    d.answer("T3", "+1.23456E+0\r\n");
    d.status_after("T3", 0x04);
    ASSERT_EQ(dm("SEND"), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 1.23456);
    EXPECT_EQ(d.messages(), (Msgs{"T3", "SO1SM006", "T3", "SM000SO0"}));

    // An overload: 1.9e9 and the message; the mask is restored.
    d.status_after("T3", 0x80);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(value, 1.9e9);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> HP3456A DMM OVER RANGED");
    EXPECT_EQ(d.messages().back(), "SM000SO0");

    d.status_after("T3", 0x10);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> HP3456A DMM HAS INTERNAL ERROR");
    EXPECT_EQ(d.messages().back(), "SM000SO0");
    // An error that stands when the next command comes stops it at once.
    const size_t sent = d.messages().size();
    EXPECT_EQ(dm("MODE DCV"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> HP 3456A DMM HAS INTERNAL ERROR");
    EXPECT_EQ(d.messages().size(), sent);

    // No reading: SEND 0 waits the default 5 seconds.
    d.post(0);
    d.status_after("T3", 0);
    const int64_t t0 = plat::clock_us();
    EXPECT_EQ(dm("SEND 0"), -1);
    const double waited = static_cast<double>(plat::clock_us() - t0) / 1e6;
    EXPECT_GE(waited, 5.0);
    EXPECT_LT(waited, 5.5);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR DMM MEASUREMENT");
    EXPECT_EQ(d.messages().back(), "SM000SO0");

    // A reply that is no number is no reading.
    d.clear_output();
    d.status_after("T3", 0x04);
    d.answer("T3", "#######\n");
    EXPECT_EQ(dm("SEND 2"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Dm REPLY <#######> IS NOT A NUMBER");
    EXPECT_EQ(d.messages().back(), "SM000SO0");
}

TEST_F(Multimeter, Hp3456aThatDoesNotAnswerTheEntryPoll) {
    mosk_test::StatusDevice& d = meter("hp3456a");
    d.faults.mute = true;
    EXPECT_EQ(dm("MODE DCV"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Dm WON'T COMMUNICATE");
    EXPECT_TRUE(d.messages().empty());
}

// ---- HP 3478A ----

TEST_F(Multimeter, Hp3478aRangesAndTriggeredReading) {
    mosk_test::StatusDevice& d = meter("hp3478a");
    ASSERT_EQ(dm("RESET;MODE DCV;RANGE 5 DCV;RANGE?"), 0) << last_error();
    EXPECT_EQ(value, 30);
    ASSERT_EQ(dm("RANGE 0.02 DCV;MODE OHMS;RANGE 1E6 OHMS;TESTAMPS?"), 0) << last_error();
    EXPECT_NEAR(value, 1e-6, 1e-18);
    EXPECT_EQ(d.messages(), (Msgs{"H1", "T1", "F1", "R1", "R-2", "F3", "R6"}));
    EXPECT_EQ(dm("RANGE 5"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO MODE GIVEN FOR DMM RANGE COMMAND");
    EXPECT_EQ(dm("RANGE 4E7 OHMS"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> OVER RANGE VALUE 4e+07 IS GIVEN FOR DMM 'RANGE'");

    // Internal trigger: no GPIB trigger; external: a group trigger first.
    d.status_after("M11", 0x01);
    d.answer("M11", "+4.99870E+0\r\n");
    ASSERT_EQ(dm("MODE DCV;RANGE AUTO;SEND"), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 4.9987);
    EXPECT_EQ(d.triggers(), 0);
    ASSERT_EQ(dm("TRIG EXT;SEND"), 0) << last_error();
    EXPECT_EQ(d.triggers(), 1);
    EXPECT_EQ(d.messages().back(), "M11");

    d.status_after("M11", 0x08);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> HP 3478A DMM HAS INTERNAL ERROR");
}

// ---- Fluke 8840A / 8842A ----

TEST_F(Multimeter, FlukeRangesFromItsTablesAndTheReportedConfiguration) {
    mosk_test::StatusDevice& d = device(22);
    inventory(block("Dm", "fl8842a", 1, 22));
    ASSERT_EQ(dm("RESET;MODE ACV;RANGE 5 ACV;RANGE 700 ACV;TRIG SINGLE;TRIG INT;RANGE AUTO"), 0) << last_error();
    EXPECT_EQ(d.messages(), (Msgs{"*", "F2", "R3", "R5", "T1?", "T0", "R0"}));
    d.answer("G0", "3410\r\n");
    ASSERT_EQ(dm("RANGE?"), 0) << last_error();
    EXPECT_EQ(value, 200000);
    ASSERT_EQ(dm("TESTAMPS?"), 0);
    EXPECT_EQ(value, 1e-5);
    ASSERT_EQ(dm("TESTAMPS? 15E6"), 0);
    EXPECT_EQ(value, 5e-7);

    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"AUTO ON", "DRIVER ERROR-> AUTO ZERO COMMAND NOT SUPPORTED BY THE FLUKE DMM."},
        {"RANGE 5", "DRIVER ERROR-> NO UNITS GIVEN FOR DMM RANGE COMMAND"},
        {"RANGE 800 ACV", "DRIVER ERROR-> OVER RANGE VALUE 800 IS GIVEN FOR DMM 'RANGE'"},
        {"RANGE 5 DCV", "DRIVER ERROR-> DMM MODE SETTING DOES NOT MATCH WITH 'DMM RANGE 5 DCV'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm(c.command), -1) << c.command;
        EXPECT_EQ(last_error(), c.message);
    }
    for (const char* reply : {"9000\r\n", "17\r\n", "5100\r\n", "\r\n"}) {
        d.answer("G0", reply);
        EXPECT_EQ(dm("RANGE?"), -1) << reply;
        EXPECT_EQ(last_error(), "DRIVER ERROR-> UNEXPECTED RESPONSE FROM DMM");
    }
}

TEST_F(Multimeter, FlukeReading) {
    mosk_test::StatusDevice& d = meter("fl8840a");
    d.status_after("N16P1?", 0x10);
    d.answer("N16P1?", "-1.00012E-3\r\n");
    ASSERT_EQ(dm("SEND"), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, -1.00012e-3);
    EXPECT_EQ(d.messages(), (Msgs{"N16P1?", "N0P1"}));

    d.status_after("N16P1?", 0x01);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(value, 1.9e9);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DMM OVER RANGED");
    EXPECT_EQ(d.messages().back(), "N0P1");

    d.status_after("N16P1?", 0);
    d.post(0);
    EXPECT_EQ(dm("SEND 1"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> TIMEOUT OCCURED WHILE WAITING FOR DMM READING");
    EXPECT_EQ(d.messages().back(), "N0P1");
}

// ---- KOV DM7210, DM7310, 3780 DMM ----

TEST_F(Multimeter, Dm7210AsksTheMeterItsFunction) {
    mosk_test::StatusDevice& d = meter("dm7210");
    d.answer("FUNCT?", "FUNCT ACV\n");
    ASSERT_EQ(dm("MODE ACV;RANGE 10 ACV;RANGE?;TRIG EXT"), 0) << last_error();
    EXPECT_EQ(value, 20);
    EXPECT_EQ(d.messages(), (Msgs{"ACV", "FUNCT?", "ACV 10", "MODE TRIG"}));
    EXPECT_EQ(dm("RANGE 701 ACV"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> OVER_RANGE VALUE '701' IS GIVEN FOR 'DMM RANGE'.");
    EXPECT_EQ(dm("RANGE 5 DCV"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DMM MODE SETTING DOES NOT MATCH WITH 'DMM RANGE 5 DCV'");
    EXPECT_EQ(dm("AUTOZERO ON"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> AUTO ZERO COMMAND IS NOT SUPPORTED BY KOV DM7210");

    d.status_after("OPC ON;SEND", 66);
    d.answer("OPC ON;SEND", "0.70712\n");
    ASSERT_EQ(dm("SEND"), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 0.70712);
    EXPECT_EQ(d.messages().back(), "OPC OFF");
    d.status_after("OPC ON;SEND", 102);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> KOV DM7210 OVER RANGED");
    d.status_after("OPC ON;SEND", 98);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> KOV DM7210 HAS INTERNAL ERROR");
    EXPECT_EQ(d.messages().back(), "OPC OFF");
}

TEST_F(Multimeter, Dm7310RangesAndAccuracy) {
    mosk_test::StatusDevice& d = meter("dm7310");
    ASSERT_EQ(dm("MODE DCV;RANGE 5 DCV;RANGE AUTO;TRIG INT"), 0) << last_error();
    EXPECT_EQ(d.messages(), (Msgs{"FUNC DCV", "RANGE 3", "RANGE 0", "MODE RUN"}));
    d.answer("func?", "FUNC DCV\n");
    d.answer("range?", "RANGE 3\n");
    ASSERT_EQ(dm("RANGE?"), 0);
    EXPECT_EQ(value, 20);

    d.answer("SET?", "FUNC DCV;RANGE 3\n");
    d.answer("DATA?", "5.00000\n");
    ASSERT_EQ(dm("ACCURACY VOLTS DC"), 0) << last_error();
    // 0.004 % of 5 V and 2 counts of 20 V / 200 000.
    EXPECT_NEAR(value, 5 * 0.00004 + 2 * 1e-4, 1e-12);
    d.answer("SET?", "FUNC ACV;RANGE 0\n");
    d.answer("DATA?", "1.0\n");
    ASSERT_EQ(dm("ACCURACY VOLTS AC 1000 HZ"), 0) << last_error();
    EXPECT_NEAR(value, 1.0 * 0.0016 + 100 * 2.0 / 200000, 1e-12);

    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"ACCURACY", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DM ACCURACY <UNITS> COMMAND."},
        {"ACCURACY VOLTS", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DM ACCURACY VOLTS <AC/DC> COMMAND."},
        {"ACCURACY VOLTS AC", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DM ACCURACY VOLTS AC <FREQ> COMMAND."},
        {"ACCURACY VOLTS AC 1000", "DRIVER ERROR-> MISSING UNIT <HERTZ> FOR DM ACCURACY VOLT(S)"},
        {"ACCURACY AMPS AC 60 SECS", "DRIVER ERROR-> MISSING UNIT <HERTZ> FOR DM ACCURACY AMP(S)"},
        {"ACCURACY VOLTS AC 1E6 HZ", "DRIVER ERROR-> DM ACCURACY ACV FREQUENCY OUT OF RANGE"},
        {"ACCURACY VOLTS DC", "DRIVER ERROR-> DM INAPPROPRIATE ACCURACY UNITS VOLTS SPECIFIED"},
        {"ACCURACY SECS", "DRIVER ERROR-> DM INAPPROPRIATE ACCURACY UNITS SECS SPECIFIED"},
        {"ACCURACY FURLONGS", "DRIVER ERROR-> CAN NOT IDENTIFY <FURLONGS> ARGUMENT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm(c.command), -1) << c.command;
        EXPECT_EQ(last_error(), c.message);
    }
}

TEST_F(Multimeter, Dm3780ReadingRestoresItsServiceRequests) {
    mosk_test::StatusDevice& d = meter("dm3780");
    ASSERT_EQ(dm("RESET;MODE OHMS;RANGE 1000 OHMS;RANGE 1E5 OHMS;MODE DCA;RANGE 0.1 DCA"), 0) << last_error();
    EXPECT_EQ(d.messages(), (Msgs{"DCV", "LOOHMS", "LOOHMS 1000", "HIOHMS 1E5", "DCA", "DCA 0.1"}));
    d.answer("RQS?", "RQS OFF\n");
    d.status_after("RQS ON; OPC ON; DMMS?", 66);
    d.answer("RQS ON; OPC ON; DMMS?", "0.0998\n");
    ASSERT_EQ(dm("SEND"), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 0.0998);
    EXPECT_EQ(Msgs(d.messages().end() - 4, d.messages().end()),
              (Msgs{"RQS?", "RQS ON; OPC ON; DMMS?", "RQS OFF", "OPC OFF"}));
    d.status_after("RQS ON; OPC ON; DMMS?", 99);
    EXPECT_EQ(dm("SEND"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DC SRQ byte indicates internal or execution error");

    ASSERT_EQ(dm("DCV 1.0 HIGH"), 0);
    EXPECT_EQ(value, 0.25);
    ASSERT_EQ(dm("OHM 5E6 LOW"), 0);
    EXPECT_EQ(value, -1.0);
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"DCV", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR Specvalue COMMAND DCV"},
        {"DCV 1.0", "DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND DCV"},
        {"ACV 400 HIGH", "DRIVER ERROR-> NO SPEC'S VALUE FOR DM ACV COMMAND 400.000000"},
        {"TRIG INT", "DRIVER ERROR-> TRIGGER COMMAND NOT SUPPORTED BY KOV 3780 DMM."},
        {"AUTO OFF", "DRIVER ERROR-> AUTO ZERO COMMAND NOT SUPPORTED BY KOV 3780 DMM."},
        {"TESTAMPS?", "DRIVER ERROR-> TESTAMPS? COMMAND NOT SUPPORTED BY KOV 3780DMM."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm(c.command), -1) << c.command;
        EXPECT_EQ(last_error(), c.message);
    }
}

}  // namespace

namespace {

// Faults of the instrument end in the driver's own message, within the
// time limit of the bus (1 s in these tests) or of the reading.
TEST_F(Multimeter, InstrumentFaultsEndInAMessageWithinTheirTimeLimit) {
    struct Case {
        const char* fault;
        const char* message;  // nullptr: the reading comes
    } cases[] = {
        {"none", nullptr},
        {"off bus", "DRIVER ERROR-> Dm WON'T COMMUNICATE"},
        {"mute", "DRIVER ERROR-> Dm WON'T COMMUNICATE"},
        {"slow", nullptr},
        {"too slow", "DRIVER ERROR-> Dm WON'T COMMUNICATE"},
        {"garbage", "DRIVER ERROR-> Dm REPLY <############> IS NOT A NUMBER"},
        {"no eoi", "DRIVER ERROR-> Dm WON'T COMMUNICATE"},
    };
    mosk_test::StatusDevice& d = meter("hp3456a");
    ASSERT_EQ(dm("TRIG INT"), 0);  // the driver keeps the trigger an earlier test left
    d.answer("T1", "+1.23456E+0\r\n");
    d.post(0x04);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        d.faults = sim::Faults{};
        d.clear_output();
        const std::string f = c.fault;
        d.faults.off_bus = f == "off bus";
        d.faults.mute = f == "mute";
        d.faults.reply_delay_us = f == "slow" ? 400000 : f == "too slow" ? 3000000 : 0;
        d.faults.garbage = f == "garbage";
        d.faults.no_eoi = f == "no eoi";
        const int64_t t0 = plat::clock_us();
        const int16_t r = dm("SEND 2");
        const double took = static_cast<double>(plat::clock_us() - t0) / 1e6;
        if (c.message) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(last_error(), c.message);
        } else {
            EXPECT_EQ(r, 0) << last_error();
            EXPECT_DOUBLE_EQ(value, 1.23456);
        }
        EXPECT_LT(took, 2.5);
    }
}

}  // namespace
