// The bench built from station files: relays and cables join what r_config
// says, the operator carries out what the station shows.
#include "sim/bench/bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "sim/bench/operator.h"
#include "sim/instruments/bus_probe.h"
#include "sim/instruments/manual_sine.h"
#include "sim/station.h"

namespace {

const char* kRouter = R"(# test bench $Revision: 1.2 $
#### 1
1 PS_OUT DC SOURCE OUTPUT
8 SG253 SG253 OUTPUT
11 CH1 DUT CH1 INPUT
20 CH1_CH2 SPLITTER INPUT
#### 2
101 C X 8 11 50 OHM BNC CABLE W1
105 C X 8 20 POWER SPLITTER P1
150 M X SQUARE x PULSE GENERATOR FUNCTION control
151 M X ac x COUPLING switch
#### 3
PS_OUT CH1 1 2 X X O
PS_OUT CH1_WDM 3 4 X X O
DMM_IN CH1 5 6 X X O
PS_OUT CH1_CH2 7 8 X X O
NOWHERE CH1 9 10 X X O
SG253 CH1 X X 101 X O
#### 4
1 1:C101
2 1:O101
3 1:C101,601
4 1:O101,601
5 1:C501
6 1:O501
7 1:C700,711,722
8 1:O700,711,722
9 1:C909
)";

std::vector<sim::StationInstrument> inventory() {
    return {
        {"Dut", "vdx540", 1, 1, -1, false}, {"Dm", "hp3456a", 1, 22, -1, false},
        {"Ps", "dp4400", 1, 5, -1, false},    {"Rt", "si7220", 1, 7, -1, false},
        {"Sg", "sg253", 3, 0, -1, true},      {"Ps", "hp6216a", 3, 0, -1, true},
    };
}

struct BenchRig : ::testing::Test {
    explicit BenchRig(sim::BenchSpec options = {}) {
        bench = std::make_unique<sim::Bench>(st, inventory(), sim::parse_router_wiring(kRouter), options);
        ch1 = bench->net().terminal("DUT.CH1");
        ch2 = bench->net().terminal("DUT.CH2");
        // Standing in for the DUT: its 50 Ohm inputs.
        bench->net().set_load(ch1, 50.0);
        bench->net().set_load(ch2, 50.0);
    }
    double dc(sim::SignalNet::Terminal t) { return bench->net().dc_at(t); }
    double dmm_reading() {
        probe.write(22, "F1R3T3");
        probe.wait_status(22, 0x04);
        return std::strtod(probe.read(22).value_or("nan").c_str(), nullptr);
    }

    sim::Station st;
    sim::Board& board0 = (plat::set_fast_clock(true), st.add_board(sim::Layout::PCII, 87, 0, 0));
    sim::Board& board1 = st.add_board(sim::Layout::PCIIA, 1, 1, 1);
    std::unique_ptr<sim::Bench> bench;
    sim::BusProbe probe{board0.bus()};
    sim::SignalNet::Terminal ch1 = sim::SignalNet::kNone, ch2 = sim::SignalNet::kNone;
};

TEST_F(BenchRig, TheScannersRelaysMakeThePathsOfTheRouterFile) {
    EXPECT_TRUE(bench->missing().empty());
    EXPECT_EQ(bench->dut(), nullptr);  // this bench has no state folder for a DUT
    probe.write(5, "V1+0500000");  // 5 V
    EXPECT_EQ(dc(ch1), 0.0);
    probe.write(7, "CL 101");
    EXPECT_TRUE(bench->wiring().path_made("CH1", "PS_OUT"));
    const double r = 0.005 + 0.1 + bench->wiring().cable_resistance(1);
    EXPECT_NEAR(dc(ch1), 5.0 * 50 / (50 + r), 5.0 * 20e-6);
    probe.write(7, "OP 101");
    EXPECT_EQ(dc(ch1), 0.0);
    // A relay that belongs to no made path makes nothing on its own.
    probe.write(7, "CL 601");
    EXPECT_EQ(dc(ch1), 0.0);
    EXPECT_EQ(bench->wiring().unplaced(), std::vector<std::string>{"NOWHERE"});
}

TEST_F(BenchRig, TheMultimeterTeedInReadsAboveTheTerminationByTheCableDrop) {
    probe.write(5, "A+020000");  // 20 mA into the 50 Ohm input
    probe.write(7, "CL 101,601");
    const double at_dut = dc(ch1);
    EXPECT_NEAR(at_dut, 20e-3 * 50, 20e-3 * 50 * 2e-4);
    const double drop = 20e-3 * bench->wiring().cable_resistance(1);
    EXPECT_NEAR(dmm_reading() - at_dut, drop, 2e-5 + 2e-5);
    EXPECT_GT(drop, 20e-3 * 0.05 - 1e-12);
}

TEST_F(BenchRig, ASplitterFeedsBothInputsHalfTheSource) {
    probe.write(5, "V1+0100000");  // 1 V from a stiff source
    probe.write(7, "CL 700,711,722");
    EXPECT_NEAR(dc(ch1), 0.5, 0.002);
    EXPECT_NEAR(dc(ch2), 0.5, 0.002);
    probe.write(7, "OP 722");
    EXPECT_EQ(dc(ch2), 0.0);
}

struct StuckRig : BenchRig {
    static sim::BenchSpec stuck() {
        sim::BenchSpec o;
        o.instruments.faults["Rt1"].stuck_open = {101};
        return o;
    }
    StuckRig() : BenchRig(stuck()) {}
};

TEST_F(StuckRig, ARelayThatDoesNotCloseLeavesItsPathsOpen) {
    probe.write(5, "V1+0500000");
    probe.write(7, "CL 101,601");
    EXPECT_FALSE(bench->wiring().path_made("PS_OUT", "CH1"));
    EXPECT_EQ(dc(ch1), 0.0);
    EXPECT_NEAR(dmm_reading(), 0.0, 1e-5);
}

TEST_F(BenchRig, TheOperatorCarriesOutAcknowledgedInstructions) {
    sim::Operator& op = bench->bench_operator();
    const sim::Operator::Screen plug = {"", "CONNECT SG253 OUTPUT", "TO DUT CH1 INPUT", "USING 50 OHM BNC CABLE W1", ""};
    op.look_at(plug, 'x');  // not yet acknowledged
    EXPECT_FALSE(bench->wiring().connection_made(101));
    op.look_at(plug, plat::keys::RETURN);
    EXPECT_TRUE(bench->wiring().connection_made(101));
    EXPECT_TRUE(bench->net().joined(bench->net().find("Sg3.OUT"), ch1));

    op.look_at({"REMOVE 50 OHM BNC CABLE W1", "BETWEEN SG253 OUTPUT", "AND DUT CH1 INPUT"}, plat::keys::RETURN);
    EXPECT_FALSE(bench->net().joined(bench->net().find("Sg3.OUT"), ch1));

    op.look_at({"Set the PULSE GENERATOR FUNCTION control", "to \"SQUARE\".", "", "Set the COUPLING switch",
                "to the ac position."},
               plat::keys::RETURN);
    EXPECT_EQ(bench->wiring().controls().at("PULSE GENERATOR FUNCTION control"), "SQUARE");
    EXPECT_EQ(bench->wiring().controls().at("COUPLING switch"), "ac");
    EXPECT_EQ(op.log().size(), 4u);

    // An older instruction still on the screen above a newer one for the
    // same cable: the newer (lower) one is what is acknowledged.
    op.look_at({"CONNECT SG253 OUTPUT", "TO DUT CH1 INPUT", "USING 50 OHM BNC CABLE W1", "",
                "REMOVE 50 OHM BNC CABLE W1", "BETWEEN SG253 OUTPUT", "AND DUT CH1 INPUT"},
               plat::keys::RETURN);
    EXPECT_FALSE(bench->wiring().connection_made(101));
    EXPECT_EQ(op.log().back(), "pulled 50 OHM BNC CABLE W1");
}

TEST_F(BenchRig, TheOperatorSetsSuppliesAndSwitchesByHand) {
    sim::Operator& op = bench->bench_operator();
    const auto ps3 = bench->net().find("Ps3.OUT");
    ASSERT_NE(ps3, sim::SignalNet::kNone);
    bench->net().set_load(ps3, 1e6);
    op.look_at({"SET: hp6216a (PS unit 3) VOLTAGE Control to 5.00000 V"}, plat::keys::RETURN);
    EXPECT_EQ(bench->net().dc_at(ps3), 0.0);  // its output is still off
    op.look_at({"SET: hp6216a (PS unit 3) OUTPUT Control to ON"}, plat::keys::RETURN);
    EXPECT_NEAR(bench->net().dc_at(ps3), 5.0, 5.0 * 2e-3 + 5e-3);
    op.look_at({"SET: hp6216a (PS unit 3) VOLTAGE Control to -250.000 mV"}, plat::keys::RETURN);
    EXPECT_NEAR(bench->net().dc_at(ps3), -0.25, 0.25 * 2e-3 + 5e-3);
    op.look_at({"SET: hp6216a (PS unit 3) OUTPUT Control to OFF or 0.0 Volt"}, plat::keys::RETURN);
    EXPECT_EQ(bench->net().dc_at(ps3), 0.0);

    op.look_at({"CHANGE NV RAM Switch to UNPROTECTED Mode, before continuing."}, plat::keys::RETURN);
    EXPECT_EQ(bench->wiring().controls().at("DUT NV RAM switch"), "UNPROTECTED");
    op.look_at({"CHANGE NV RAM Switch to PROTECTED Mode, before continuing."}, 'y');
    EXPECT_EQ(bench->wiring().controls().at("DUT NV RAM switch"), "UNPROTECTED");  // not acknowledged
}

// The star at the end of the level gauge: the operator halves the SG253's
// level; the same screen looked at again is not acted on twice, but once
// half a second of the station's time has gone by with it unchanged (the
// readings since said the same) the level is halved again.
TEST_F(BenchRig, TheOperatorKeepsTurningALevelThatStaysOffTheGauge) {
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "4 V p-p"));
    auto level = [g] {
        sim::ManualSineState st;
        EXPECT_TRUE(sim::manual_sine_state(*g, &st));
        return st.dial_vpp;
    };
    const sim::Operator::Screen gauge = {"ADJUST SG253 GENERATOR LEVEL - 100.000 MHz",
                                         "Adjust the GENERATOR AMPLITUDE until (stars) line up",
                                         std::string(60, '-') + "*"};
    sim::Operator& op = bench->bench_operator();
    op.look_at(gauge, -1);
    EXPECT_NEAR(level(), 2.0, 2.0 * 0.01);
    op.look_at(gauge, -1);
    EXPECT_NEAR(level(), 2.0, 2.0 * 0.01);
    plat::sleep_us(600000);
    op.look_at(gauge, -1);
    EXPECT_NEAR(level(), 1.0, 1.0 * 0.02);
}

TEST_F(BenchRig, TheOperatorCyclesTheDutsPowerOncePerShowing) {
    std::vector<bool> switched;
    bench->on_dut_power([&](bool on) { switched.push_back(on); });
    sim::Operator& op = bench->bench_operator();
    const sim::Operator::Screen cycle = {"CYCLE DUT POWER, and WAIT"};
    op.look_at(cycle, -1);
    op.look_at(cycle, -1);
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    op.look_at({"POWER CYCLE NOT DETECTED, TRY AGAIN"}, plat::keys::RETURN);
    op.look_at(cycle, -1);
    EXPECT_EQ(switched.size(), 4u);
}

std::string station_file(const char* name) {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StationFiles, TheShippedRouterFileNamesOnlyPlacesOfTheBench) {
    sim::Station st;
    st.add_board(sim::Layout::PCII, 87, 0, 0);
    const sim::RouterWiring w = sim::parse_router_wiring(station_file("r_config"));
    ASSERT_GT(w.paths.size(), 40u);
    sim::Bench bench(st, sim::parse_station_inventory(station_file("g_config"), 1), w, sim::BenchSpec{});
    EXPECT_EQ(bench.wiring().unplaced(), std::vector<std::string>{});
}

TEST(StationFiles, TheShippedInventoryNamesTheBench) {
    const std::string text = station_file("g_config");
    const auto inv = sim::parse_station_inventory(text, 1);
    auto find = [&](const std::string& cls, int unit) -> const sim::StationInstrument* {
        for (const auto& e : inv) {
            if (e.cls == cls && e.unit == unit) return &e;
        }
        return nullptr;
    };
    ASSERT_TRUE(find("Dm", 1));
    EXPECT_EQ(find("Dm", 1)->driver, "hp3456a");
    EXPECT_EQ(find("Dm", 1)->address, 22);
    ASSERT_TRUE(find("Dut", 1));
    EXPECT_EQ(find("Dut", 1)->primary(), 1);  // on board 1, whatever the board digit says
    ASSERT_TRUE(find("Fg", 2));
    EXPECT_TRUE(find("Fg", 2)->manual);
    // Every bus instrument of the shipped station 1 has its twin, or is known to lack one.
    for (const auto& e : inv) {
        if (e.manual || e.cls == "Dut") continue;
        const bool later = e.driver == "fl6060a" || e.driver == "hp3325a" || e.driver == "at7210";
        EXPECT_TRUE(sim::has_twin(e.driver) || later) << e.driver;
    }
    // Station 2's blocks are not station 1's.
    EXPECT_LT(sim::parse_station_inventory(text, 2).size(), inv.size());
}

TEST(StationFiles, RouterFileGivesPathsTheirRelays) {
    const sim::RouterWiring w = sim::parse_router_wiring(
        "# $Revision: 1.1 $\n1 A A PORT\n####\n2 B B PORT\n####\n7 M X HIGH x KNOB\n####\n"
        "A CH1 5 X X X O\nB CH1 5 X X X O\nA CH2 X X 7 X C\n####\n5 2:C1,2;O3_1:C4\n");
    ASSERT_EQ(w.paths.size(), 3u);
    EXPECT_TRUE(w.paths[0].close_items.empty());  // the command goes to the last path with its number
    ASSERT_EQ(w.paths[1].close_items.size(), 3u);
    EXPECT_EQ(w.paths[1].close_items[0].unit, 2);
    EXPECT_EQ(w.paths[1].close_items[0].relays, (std::vector<int>{1, 2}));
    EXPECT_FALSE(w.paths[1].close_items[1].close);
    EXPECT_EQ(w.paths[1].close_items[2].unit, 1);
    EXPECT_EQ(w.paths[2].close_list, std::vector<int>{7});
    ASSERT_TRUE(w.connection(7));
    EXPECT_EQ(w.connection(7)->setting, "HIGH");
    EXPECT_EQ(w.connection(7)->description, "KNOB");
}

}  // namespace
