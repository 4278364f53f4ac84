// The supply and relay models on a bus of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "sim/bench/signal_net.h"
#include "sim/instruments/bus_probe.h"
#include "sim/instruments/twin.h"

namespace {

struct Rig : ::testing::Test {
    Rig() { plat::set_fast_clock(true); }

    sim::Twin& add(const char* driver, const char* cls, int address, std::set<int> stuck = {}, int unit = 1) {
        sim::TwinSetup s;
        s.cls = cls;
        s.unit = unit;
        s.address = address;
        s.net = &net;
        s.seed = 11;
        s.stuck_open = std::move(stuck);
        s.relay_changed = [this](int n, bool closed) { heard[n] = closed; };
        twins.push_back(sim::make_twin(driver, s));
        EXPECT_TRUE(twins.back()) << driver;
        bus.attach(*twins.back());
        return *twins.back();
    }
    // A load on the supply's output terminal.
    double volts_into(const char* terminal, double load) {
        const auto t = net.find(terminal);
        EXPECT_NE(t, sim::SignalNet::kNone) << terminal;
        net.set_load(t, load);
        return net.dc_at(t);
    }

    sim::SignalNet net;
    sim::Bus bus{0};
    sim::BusProbe probe{bus};
    std::vector<std::unique_ptr<sim::Twin>> twins;
    std::map<int, bool> heard;
};

TEST_F(Rig, Ps7210SetsItsOutputsAndKeepsItsPowerEnvelope) {
    add("ps7210", "Ps", 6, {}, 2);
    probe.write(6, "INIT");
    EXPECT_NEAR(volts_into("Ps2.OUT", 1e6), 0.0, 1e-12);  // output off: nothing
    probe.write(6, "VPOS 5.000000;IPOS 0.500000;OUT ON");
    EXPECT_EQ(probe.poll(6), 0);
    EXPECT_NEAR(volts_into("Ps2.OUT", 1e6), 5.0, 5.0 * 1e-3 + 10e-3);
    probe.write(6, "VNEG -3.5");
    EXPECT_NEAR(volts_into("Ps2.NEG", 1e6), -3.5, 3.5 * 1e-3 + 10e-3);

    // Beyond the envelope (1 A needs 15 V at most): refused with 98, unchanged.
    probe.write(6, "IPOS 1.0");
    probe.write(6, "VPOS 20");
    EXPECT_EQ(probe.poll(6), 98);
    EXPECT_EQ(probe.poll(6), 0);  // taken by the poll
    EXPECT_NEAR(volts_into("Ps2.OUT", 1e6), 5.0, 0.02);
    // The current limit holds into a low load: 1 A into 1 Ohm.
    EXPECT_NEAR(volts_into("Ps2.OUT", 1.0), 1.0, 0.02);

    probe.write(6, "VPOSS 1");
    EXPECT_EQ(probe.poll(6), 97);
    EXPECT_EQ(*probe.query(6, "VPOS?"), "VPOS 5.000\r\n");
    probe.write(6, "INIT");
    EXPECT_EQ(*probe.query(6, "OUT?"), "OUT OFF\r\n");
}

TEST_F(Rig, Ps7204RefusesWhatItCannotSet) {
    add("ps7204", "Ps", 8);
    probe.write(8, "VO -12.5;CU 0.2;OUT ON");
    EXPECT_NEAR(volts_into("Ps1.OUT", 1e6), -12.5, 12.5e-3 + 5e-3);
    for (const char* bad : {"VO 31", "CU 0.4", "CU 0"}) {
        SCOPED_TRACE(bad);
        probe.write(8, bad);
        EXPECT_EQ(probe.poll(8), 98);
    }
    EXPECT_NEAR(volts_into("Ps1.OUT", 1e6), -12.5, 0.02);
}

TEST_F(Rig, Dp4400SourcesVoltageOrCurrentWithinItsAccuracy) {
    add("dp4400", "Ps", 5);
    struct Case {
        const char* text;
        double load, volts, tol;
    };
    const Case cases[] = {
        {"V1+0500000", 1e6, 5.0, 5.0 * 15e-6 + 3e-6 + 1e-5},
        {"V2+0125000", 1e6, 12.5, 12.5 * 15e-6 + 3e-6 + 1e-5},
        {"V1-0005000", 1e6, -0.05, 0.05 * 15e-6 + 3e-6 + 1e-5},
        {"A-020000", 50.0, -1.0, 50 * (20e-3 * 100e-6 + 1e-6)},  // -20 mA into the DUT's 50 Ohm
        {"A+000100", 1e6, 10.0, 1e-3},                           // 100 uA into 1 MOhm meets 10 V compliance
        {"V3+0100000", 1e6, 100.0, 100 * 15e-6 + 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        probe.write(5, c.text);
        EXPECT_EQ(probe.poll(5), 0);
        EXPECT_NEAR(volts_into("Ps1.OUT", c.load), c.volts, c.tol);
    }
    for (const char* bad : {"V3+0100500", "V4+0000000", "V1+050000", "A+100001", "X"}) {
        SCOPED_TRACE(bad);
        probe.write(5, bad);
        EXPECT_EQ(probe.poll(5), 0x20);
        EXPECT_NEAR(volts_into("Ps1.OUT", 1e6), 100.0, 0.01);  // kept
    }
}

TEST_F(Rig, RelayScannersSpeakTheirOwnLanguages) {
    struct Case {
        const char* driver;
        const char* close;   // closes 1 and 2
        const char* open;    // opens 2
        const char* reset;   // opens all
        const char* bad;
        int error;
        int a, b;  // the two relays
    };
    const Case cases[] = {
        {"si7220", "CL 101,102", "OP 102", "RST", "CL 101,130", 0x20, 101, 102},
        {"rx3100", "C1XC2X", "Z2X", "RX", "C1,2", 0x02, 1, 2},
        {"msx6150", "CLO.1,2", "OPE.2", "RST.", "SHUT.1", 0x10, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        twins.clear();
        heard.clear();
        sim::Twin& t = add(c.driver, "Rt", 7);
        probe.write(7, c.close);
        EXPECT_TRUE(t.relay_closed(c.a));
        EXPECT_TRUE(t.relay_closed(c.b));
        EXPECT_TRUE(heard[c.b]);
        probe.write(7, c.open);
        EXPECT_TRUE(t.relay_closed(c.a));
        EXPECT_FALSE(t.relay_closed(c.b));
        EXPECT_FALSE(heard[c.b]);
        probe.write(7, c.bad);
        EXPECT_EQ(probe.poll(7), c.error);
        EXPECT_EQ(probe.poll(7), 0);
        EXPECT_TRUE(t.relay_closed(c.a));  // a refused message moves nothing
        probe.write(7, c.reset);
        EXPECT_FALSE(t.relay_closed(c.a));
    }
}

TEST_F(Rig, AStuckRelayStaysOpenWhileTheScannerReportsItClosed) {
    sim::Twin& t = add("si7220", "Rt", 7, {103});
    probe.write(7, "CL 103,104");
    EXPECT_FALSE(t.relay_closed(103));
    EXPECT_TRUE(t.relay_closed(104));
    EXPECT_EQ(heard.count(103), 0u);
    EXPECT_EQ(*probe.query(7, "CL?"), "CL 103,104\r\n");
}

TEST_F(Rig, Mi7210FindsItsCardAndSwitchesItsRelay) {
    sim::Twin& t = add("mi7210", "Relay", 12);
    EXPECT_EQ(*probe.query(12, "sel?"), "SEL 0\r\n");
    EXPECT_EQ(*probe.query(12, "NAM?"), "NAME NONE\r\n");
    probe.write(12, "sel 2");
    EXPECT_EQ(probe.query(12, "NAM?")->rfind("NAME DEVM70", 0), 0u);
    probe.write(12, "sel 2; cha 3;dir 255;data 1");
    EXPECT_FALSE(t.relay_closed(1));
    probe.write(12, "sel 2;data 0");
    EXPECT_TRUE(t.relay_closed(1));
    probe.write(12, "sel 4");
    EXPECT_EQ(probe.poll(12), 98);
    probe.write(12, "sel 1;data 0");  // no card there
    EXPECT_EQ(probe.poll(12), 98);
    probe.write(12, "frob");
    EXPECT_EQ(probe.poll(12), 97);
}

}  // namespace
