// The relay drivers: the router's relay scanners, the switch matrix and the
// relay unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "executive/os_err.h"
#include "drivers/drivers.h"
#include "instruments/classes.h"
#include "instruments/instr_fixture.h"

namespace {

using mosk_test::Msgs;

class Relays : public mosk_test::InstrScenario {};

TEST_F(Relays, RelayScannersOfTheRouter) {
    mosk_test::StatusDevice& rx = device(8);
    mosk_test::StatusDevice& si = device(7);
    mosk_test::StatusDevice& msx = device(9);
    inventory(block("Rt", "rx3100", 1, 8) + block("Rt", "si7220", 2, 7) + block("Rt", "msx6150", 3, 9) +
              block("*Rt", "si7220", 4, 0));
    for (int16_t unit : {1, 2, 3}) ASSERT_EQ(Rt("CLOSE 1,2;OPEN 3;RESET", unit), 0) << unit << " " << last_error();
    EXPECT_EQ(rx.messages(), (Msgs{"C1,2X", "Z3X", "RX"}));
    EXPECT_EQ(si.messages(), (Msgs{"CL 1,2", "OP 3", "RST"}));
    EXPECT_EQ(msx.messages(), (Msgs{"CLO.1,2", "OPE.3", "RST."}));
    clear_error();
    EXPECT_EQ(Rt("OPEN", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SI7220 OPEN COMMAND.");
    // A list cut by a blank ("1:C1, 2" in r_config) would switch only its
    // first part and report the path made.
    EXPECT_EQ(Rt("CLOSE 1, 2", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR SI7220 CLOSE COMMAND 2");
    // A relay scanner off the bus has no address: its commands would go to
    // the last instrument used.
    EXPECT_EQ(Rt("CLOSE 1", 4), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO MANUAL DRIVER FOR si7220");
    EXPECT_EQ(si.messages().size(), 3u);
}

// A relay the scanner has no card for (a typing error in r_config) is
// refused by its status byte: the router must not take the path as made.
TEST_F(Relays, ACommandTheScannerRefusesFails) {
    mosk_test::StatusDevice& rx = device(8);
    mosk_test::StatusDevice& si = device(7);
    mosk_test::StatusDevice& msx = device(9);
    inventory(block("Rt", "rx3100", 1, 8) + block("Rt", "si7220", 2, 7) + block("Rt", "msx6150", 3, 9));
    struct Case {
        mosk_test::StatusDevice& dev;
        int16_t unit;
        const char* list;
        const char* sent;
        uint8_t refused;
        const char* message;
    } cases[] = {
        {rx, 1, "101", "C101X", 0x02, "DRIVER ERROR-> RX3100 REFUSED THE COMMAND 'C101X'"},
        {si, 2, "1010", "CL 1010", 0x20, "DRIVER ERROR-> SI7220 REFUSED THE COMMAND 'CL 1010'"},
        {msx, 3, "65", "CLO.65", 0x10, "DRIVER ERROR-> MSX6150 REFUSED THE COMMAND 'CLO.65'"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // Another bit of the status byte is no refusal.
        c.dev.status_after("RST", 0x01);
        c.dev.status_after("RX", 0x01);
        c.dev.status_after("RST.", 0x04);
        EXPECT_EQ(Rt("RESET", c.unit), 0) << last_error();
        c.dev.status_after(c.sent, c.refused);
        clear_error();
        EXPECT_EQ(Rt((std::string("CLOSE ") + c.list).c_str(), c.unit), -1);
        EXPECT_EQ(last_error(), c.message);
    }
}

TEST_F(Relays, SwitchMatrixWritesEachRelayOnItsOwn) {
    mosk_test::StatusDevice& rx = device(8);
    inventory(block("Sm", "rx3100", 4, 8));
    struct Case {
        const char* text;
        Msgs wire;
    } cases[] = {
        {"C1,2", {"C1X", "C2X"}},
        {"z3;c14,15", {"Z3X", "C14X", "C15X"}},
        {"RESET;C7", {"RX", "C7X"}},
        {"RC1,Z2X", {"RX", "C1X", "Z2X"}},
        {"X", {}},
    };
    for (const Case& c : cases) {
        const size_t before = rx.messages().size();
        ASSERT_EQ(Sm(c.text), 0) << c.text << ": " << last_error();
        EXPECT_EQ(Msgs(rx.messages().begin() + static_cast<long>(before), rx.messages().end()), c.wire) << c.text;
    }
    clear_error();
    EXPECT_EQ(Sm("5"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> RX3100 RELAY 5 GIVEN WITHOUT C OR Z");
    EXPECT_EQ(Sm("C1;Q2"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR RX3100 COMMAND Q2");
    rx.faults.off_bus = true;
    EXPECT_EQ(Sm("C1"), -1);
    EXPECT_EQ(instr_error_flag, -1);
}

// An MI7210 with cards in its slots; NAM? names the selected one.
class Mi7210 : public mosk_test::StatusDevice {
public:
    using StatusDevice::StatusDevice;
    void on_message(std::string_view text) override {
        StatusDevice::on_message(text);
        int s = 0;
        const std::string t(text);
        if (t == "sel?") reply("SEL 1\n");
        else if (t == "NAM?") reply(s_ == 2 ? "NAME DEVM70 RELAY\n" : "NAME DEVM50 DVM\n");
        else if (std::sscanf(t.c_str(), "sel %d", &s) == 1 && t.find(';') == std::string::npos) s_ = s;
    }

private:
    int s_ = 0;
};

class RelayUnit : public mosk_test::InstrScenario {
protected:
    void SetUp() override {
        mi7210_forget();
        board0().bus().attach(mi);
        inventory(block("Relay", "mi7210", 1, 12));
    }
    Mi7210 mi{12};
};

// ON or OFF before any RESET: the relay's port is made an output first, or
// the relay would never move while the switching reports done.
TEST_F(RelayUnit, SwitchingBeforeAnyResetSetsThePortUpFirst) {
    ASSERT_EQ(Relay("ON", nullptr, 1), 0) << last_error();
    EXPECT_EQ(mi.messages(),
              (Msgs{"sel?", "sel 1", "NAM?", "sel 2", "NAM?", "sel 2; cha 3;dir 255;data 1", "sel 2;data 0"}));
    ASSERT_EQ(Relay("OFF", nullptr, 1), 0);
    EXPECT_EQ(mi.messages().back(), "sel 2;data 1");
    EXPECT_EQ(mi.messages().size(), 8u);
}

TEST_F(RelayUnit, FindsItsRelayCardOnceThenSwitchesIt) {
    ASSERT_EQ(Relay("RESET", nullptr, 1), 0) << last_error();
    EXPECT_EQ(mi.messages(), (Msgs{"sel?", "sel 1", "NAM?", "sel 2", "NAM?", "sel 2; cha 3;dir 255;data 1"}));
    ASSERT_EQ(Relay("ON", nullptr, 1), 0);
    ASSERT_EQ(Relay("OFF", nullptr, 1), 0);
    ASSERT_EQ(Relay("RESET", nullptr, 1), 0);
    EXPECT_EQ(Msgs(mi.messages().end() - 3, mi.messages().end()),
              (Msgs{"sel 2;data 0", "sel 2;data 1", "sel 2; cha 3;dir 255;data 1"}));

    mi.status_after("sel 2;data 0", 97);
    clear_error();
    EXPECT_EQ(Relay("ON", nullptr, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> MI7210 RELAY HAS INTERNAL ERROR");
    mi.post(98);
    EXPECT_EQ(Relay("OFF", nullptr, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> MI7210 EXECUTION ERROR");
    mi.post(97);
    EXPECT_EQ(Relay("OFF", nullptr, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> MI7210 COMMAND ERROR");
}

}  // namespace
