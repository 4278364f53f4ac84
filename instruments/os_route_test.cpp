// The signal router: operator messages, relay commands and connection states.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/r_config.h"
#include "console/keyasm.h"
#include "platform/brk.h"
#include "executive/os_err.h"
#include "instruments/instr_fixture.h"
#include "instruments/os_route.h"
#include "executive/globals.h"
#include "gpib/gpib.h"

namespace {

using mosk_test::Msgs;

constexpr const char* kRouterFile =
    "# test bench wiring\n"
    "# $Revision: 1.3 $\n"
    "#### ports\n"
    "1 PS_OUT supply output\n"
    "2 CH1 channel 1 input\n"
    "3 CH2 channel 2 input\n"
    "4 DMM_IN multimeter input\n"
    "5 SG_OUT generator output\n"
    "6 CH3 channel 3 input\n"
    "#### connections\n"
    "10 C X 1 2 cable W10\n"
    "11 C X 1 3 cable W11\n"
    "12 C X 5 2 DIRECT\n"
    "13 M 14 LOW x INPUT switch\n"
    "14 M 13 ac x COUPLING switch\n"
    "15 C 10 4 2 lead W15\n"
    "16 C X 1 6 cable W16\n"
    "#### paths\n"
    "PS_OUT CH1 1 2 10 X O\n"
    "PS_OUT CH2 X X 11 X X\n"
    "SG_OUT CH1 X X 12,13 X D\n"
    "DMM_IN CH1 X X 15 X X\n"
    "SPLIT CH1 3 X 10,11 X X\n"
    "MODE AC X X 14 X X\n"
    "PS_OUT CH3 X X 16 X X\n"
    "RELAY ONLY 4 X X X C\n"
    "BAD UNIT 5 X X X X\n"
    "BAD ITEM 6 X X X X\n"
    "BAD LIST 7 X X X X\n"
    "#### relay commands\n"
    "1 2:C1,2;O3\n"
    "2 2:O1,2\n"
    "3 1:C5\n"
    "4 2:C9\n"
    "5 A:C1\n"
    "6 2:Q1\n"
    "7 2:C1O1\n";

class Router : public mosk_test::InstrScenario {
protected:
    void SetUp() override {
        inventory(block("Rt", "si7220", 2, 7) + block("Rt", "rx3100", 1, 8) + block("Dm", "hp3456a", 1, 22));
        file("r_config", kRouterFile);
        ASSERT_EQ(read_r_config(), 0) << last_error();
        router_forget();
    }
    void TearDown() override { free_r_config(); }

    // Screens the operator had to acknowledge that hold the text.
    int shown(const std::string& text) const {
        return static_cast<int>(std::count_if(screens().begin(), screens().end(),
                                              [&](const std::string& s) { return s.find(text) != std::string::npos; }));
    }
    int16_t route(const char* text) {
        clear_error();
        return Route(text);
    }

    sim::ScriptedDevice& si = device(7);
    sim::ScriptedDevice& rx = device(8);
};

TEST_F(Router, ClosingTellsTheOperatorOnceThenOnlySwitches) {
    ASSERT_EQ(route("CLOSE PS_OUT:CH1"), 0) << last_error();
    EXPECT_EQ(shown("CONNECT supply output"), 1);
    EXPECT_TRUE(saw("TO channel 1 input"));
    EXPECT_TRUE(saw("USING cable W10"));
    EXPECT_EQ(connection_state(10), CONN_MADE);
    EXPECT_EQ(router_state(), 2);
    // The relay text 2:C1,2;O3: CLOSE 1,2, then OPEN 3, to router unit 2.
    EXPECT_EQ(si.messages(), (Msgs{"CL 1,2", "OP 3"}));
    EXPECT_TRUE(rx.messages().empty());

    const size_t before = screens().size();
    ASSERT_EQ(route("close ch1:ps_out"), 0) << last_error();
    EXPECT_EQ(screens().size(), before);
    EXPECT_EQ(si.messages(), (Msgs{"CL 1,2", "OP 3", "CL 1,2", "OP 3"}));
}

TEST_F(Router, OneMessageForACableTwoPathsShare) {
    ASSERT_EQ(route("CLOSE PS_OUT:CH1, SPLIT: CH1"), 0) << last_error();
    EXPECT_EQ(shown("USING cable W10"), 1);
    EXPECT_EQ(shown("USING cable W11"), 1);
    EXPECT_EQ(si.messages(), (Msgs{"CL 1,2", "OP 3"}));
    EXPECT_EQ(rx.messages(), (Msgs{"C5X"}));
}

TEST_F(Router, OpeningRemovesWhatIsMadeAndMakingBreaksTheExclusive) {
    ASSERT_EQ(route("CLOSE PS_OUT:CH1"), 0);
    // Lead 15 cannot stay with cable 10: making it removes the cable.
    ASSERT_EQ(route("CLOSE DMM_IN:CH1"), 0) << last_error();
    EXPECT_TRUE(saw("REMOVE cable W10"));
    EXPECT_TRUE(saw("BETWEEN supply output"));
    EXPECT_TRUE(saw("AND channel 1 input"));
    EXPECT_EQ(connection_state(10), CONN_OPEN);
    EXPECT_EQ(connection_state(15), CONN_MADE);
    // Opening a path with its relay command; an open connection shows nothing.
    ASSERT_EQ(route("OPEN PS_OUT:CH1"), 0);
    EXPECT_EQ(shown("REMOVE cable W10"), 1);
    EXPECT_EQ(si.messages().back(), "OP 1,2");

    ASSERT_EQ(route("CLOSE SG_OUT:CH1"), 0);
    EXPECT_TRUE(saw("CONNECT generator output"));
    ASSERT_EQ(route("OPEN SG_OUT:CH1"), 0);
    EXPECT_TRUE(saw("REMOVE generator output"));
    EXPECT_TRUE(saw("FROM channel 1 input"));
}

TEST_F(Router, ManualSettingsQuotedOrAsAPosition) {
    ASSERT_EQ(route("CLOSE SG_OUT:CH1"), 0) << last_error();
    EXPECT_TRUE(saw("Set the INPUT switch"));
    EXPECT_TRUE(saw("to \"LOW\"."));
    ASSERT_EQ(route("CLOSE MODE:AC"), 0) << last_error();
    EXPECT_TRUE(saw("Set the COUPLING switch"));
    EXPECT_TRUE(saw("to the ac position."));
    // The two controls exclude each other.
    EXPECT_EQ(connection_state(13), CONN_OPEN);
}

TEST_F(Router, MessagesInBlocksOfAtMostTenLines) {
    // Three cable messages of four lines: two fit a block (eight lines), the
    // third goes into a second block.
    ASSERT_EQ(route("CLOSE PS_OUT:CH1,PS_OUT:CH2,PS_OUT:CH3"), 0) << last_error();
    const int first = first_screen_with("USING cable W10");
    ASSERT_GE(first, 0);
    EXPECT_NE(screens()[first].find("USING cable W11"), std::string::npos);
    EXPECT_EQ(screens()[first].find("USING cable W16"), std::string::npos);
    EXPECT_GT(first_screen_with("USING cable W16"), first);
}

TEST_F(Router, ResetSwitchesAndMovesStatesSilentlyWithNoCommand) {
    ASSERT_EQ(route("CLOSE PS_OUT:CH2"), 0);
    const size_t before = screens().size();
    ASSERT_EQ(route("RESET NO_COMMAND"), 0) << last_error();
    EXPECT_EQ(screens().size(), before);
    // Every Rt of the inventory is reset, then the paths go to their reset
    // codes: PS_OUT:CH1 opens (without its relay command), RELAY:ONLY closes.
    EXPECT_EQ(rx.messages(), (Msgs{"RX"}));
    EXPECT_EQ(si.messages(), (Msgs{"RST", "CL 9"}));
    EXPECT_EQ(connection_state(10), CONN_OPEN);
    EXPECT_EQ(connection_state(11), CONN_MADE);  // its path is left as it is

    ASSERT_EQ(route("OCLOSE PS_OUT:CH1"), 0);
    EXPECT_EQ(shown("USING cable W10"), 1);
    EXPECT_EQ(si.messages(), (Msgs{"RST", "CL 9", "RST", "CL 9", "CL 1,2", "OP 3"}));
}

TEST_F(Router, RequestErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"CLOSE", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR ROUTER CLOSE COMMAND."},
        {"OPEN", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR ROUTER OPEN COMMAND."},
        {"OCLOSE", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR ROUTER OCLOSE COMMAND."},
        {"CLOSE PS_OUT", "ROUTER-> MISSING LABEL SEPARATOR IN PS_OUT"},
        {"CLOSE PS_OUT:CH9", "ROUTER-> INVALID PATH. (PS_OUT - CH9) SPECIFIED TO ROUTE()"},
        {"SWITCH PS_OUT:CH1", "DRIVER ERROR-> ROUTER COMMAND <SWITCH> NOT SUPPORTED"},
        {"CLOSE BAD:UNIT", "ROUTER-> MISSING UNIT # (A:C1_)IN AUTO SWITCH COMMAND"},
        {"CLOSE BAD:ITEM", "ROUTER-> INVALID COMMAND (Q1) IN AUTO SWITCH COMMAND"},
        {"CLOSE BAD:LIST", "ROUTER-> INVALID COMMAND (C1O1) IN AUTO SWITCH COMMAND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(route(c.text), -1);
        EXPECT_EQ(last_error(), c.message);
    }
    EXPECT_TRUE(si.messages().empty());
}

TEST_F(Router, UntilARequestCompletesTheStatesAreUndetermined) {
    // The first request fails after the operator was told to plug cable 10.
    EXPECT_EQ(route("CLOSE PS_OUT:CH1;CLOSE BAD:ITEM"), -1);
    EXPECT_EQ(router_state(), 1);
    EXPECT_EQ(connection_state(10), CONN_MADE);
    // So the next request cannot trust it and tells the operator again.
    ASSERT_EQ(route("CLOSE PS_OUT:CH1"), 0);
    EXPECT_EQ(shown("USING cable W10"), 2);
    EXPECT_EQ(router_state(), 2);
}

TEST_F(Router, AnInstructionTheOperatorInterruptedIsGivenAgain) {
    key_hook(KEYHOOK_INSTALL);
    key_hook(KEYHOOK_ENABLE);
    ASSERT_EQ(route("CLOSE PS_OUT:CH1"), 0) << last_error();
    // The interrupt key at the instruction to plug cable 11: the operator
    // never acknowledged it, so the cable is not counted as plugged.
    keys().responder = [](const std::string& s, plat::ScriptedKeys& k) {
        k.add(s.find("USING cable W11") != std::string::npos ? plat::keys::F2 : plat::keys::RETURN);
    };
    EXPECT_THROW(route("CLOSE PS_OUT:CH2"), plat::Break);
    plat::break_clear();
    key_hook(KEYHOOK_ENABLE);
    EXPECT_NE(connection_state(11), CONN_MADE);
    keys().responder = [](const std::string&, plat::ScriptedKeys& k) { k.add(plat::keys::RETURN); };
    ASSERT_EQ(route("CLOSE PS_OUT:CH2"), 0) << last_error();
    EXPECT_EQ(shown("USING cable W11"), 2);
    EXPECT_EQ(connection_state(11), CONN_MADE);
    key_hook(KEYHOOK_REMOVE);
}

TEST_F(Router, RelayScannerThatFailsStopsTheRequest) {
    si.faults.off_bus = true;
    EXPECT_EQ(route("CLOSE PS_OUT:CH1"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Rt WON'T COMMUNICATE");
}

}  // namespace

namespace {

// The station's own files: every path the procedures ask for is there and
// closes and opens, the automatic ones through the relay scanner.
class ShippedRouter : public mosk_test::InstrScenario {
protected:
    void TearDown() override { free_r_config(); }
};

TEST_F(ShippedRouter, EveryPathTheProceduresNameClosesAndOpens) {
    mosk_test::StatusDevice& scanner = device(7);
    station_files();
    ASSERT_EQ(load_inventory(), 0) << last_error();
    set_instr_layer_started(true);
    ASSERT_GE(gpib_online(-1), 0);
    ASSERT_EQ(read_r_config(), 0) << last_error();
    EXPECT_EQ(g_run.info[INFO_ROUTER_REVISION], "1.3");
    router_forget();

    std::vector<std::string> paths = {"PS_OUT:DMM_IN"};
    const char* pairs[] = {"CH1_CH2", "CH1_CH3", "CH1_CH4", "CH2_CH3", "CH2_CH4", "CH3_CH4"};
    for (int c = 1; c <= 4; ++c) {
        const std::string ch = "CH" + std::to_string(c);
        for (const char* source : {"PS_OUT", "DMM_IN", "PS2_OUT", "SG_OUT", "FG_OUT", "PG_OUT", "ATTEN_OUT", "SG253", "SG254"})
            paths.push_back(std::string(source) + ":" + ch);
        paths.push_back(ch + ":PS_OUT");
        paths.push_back("PS_OUT:" + ch + "_WDM");
    }
    for (const char* p : pairs)
        for (const char* source : {"SG_OUT", "FG_OUT", "SG253", "SG254"}) paths.push_back(std::string(source) + ":" + p);

    for (const std::string& p : paths) {
        const size_t sent = scanner.messages().size();
        EXPECT_EQ(Route("CLOSE " + p), 0) << p << ": " << last_error();
        EXPECT_EQ(Route("OPEN " + p), 0) << p << ": " << last_error();
        const bool manual = p.rfind("SG25", 0) == 0 || p.rfind("PG_OUT", 0) == 0;
        EXPECT_EQ(scanner.messages().size() - sent, manual ? 0u : (p == "PS_OUT:DMM_IN" ? 1u : 2u)) << p;
    }
    EXPECT_EQ(Route("RESET"), 0) << last_error();
    EXPECT_EQ(scanner.messages().back(), "RST");
    // A manual generator's cable replaces the other one at the channel.
    EXPECT_EQ(Route("CLOSE SG253:CH1"), 0);
    EXPECT_EQ(Route("CLOSE SG254:CH1_CH2"), 0);
    EXPECT_TRUE(saw("REMOVE 50 OHM BNC CABLE W1"));
    EXPECT_TRUE(saw("TO POWER SPLITTER INPUT (ARMS TO DUT CH1 AND CH2)"));
    EXPECT_EQ(Route("CLOSE PG_OUT:CH4"), 0);
    EXPECT_TRUE(saw("Set the PULSE GENERATOR FUNCTION control"));
    EXPECT_TRUE(saw("to \"SQUARE\"."));
    // The pulse generator has one output: its cable to the next channel
    // takes the one before off.
    EXPECT_EQ(Route("CLOSE PG_OUT:CH2"), 0);
    EXPECT_EQ(connection_state(122), 4);
    EXPECT_EQ(connection_state(124), 3);
}

}  // namespace

namespace {

class RouterFirstNeed : public mosk_test::InstrScenario {};

// A router reset that comes before any instrument was used still resets the
// relay scanners: it loads the inventory that names them.
TEST_F(RouterFirstNeed, ResetBeforeAnyInstrumentResetsTheScanners) {
    mosk_test::StatusDevice& si = device(7);
    g_config(block("Rt", "si7220", 1, 7));
    file("r_config", "# $Revision: 1.1 $\n####\n1 A a\n####\n####\nA B 1 X X X C\n####\n1 1:C5\n");
    ASSERT_EQ(read_r_config(), 0) << last_error();
    router_forget();
    ASSERT_EQ(Route("RESET"), 0) << last_error();
    // The first lookup starts the layer (every instrument reset once), then
    // the router's own reset and the path closed at reset.
    EXPECT_EQ(si.messages(), (Msgs{"RST", "RST", "CL 5"}));
    free_r_config();
}

}  // namespace
