#include "sim/bench/signal_net.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sim::Signal;
using sim::SignalNet;

TEST(SignalParts, PulseTrainAndStepFollowTheirEdges) {
    // 0..1 V, 10 us period, 4 us wide at 50 %, 1 us edges, rising 50 % point at t = 2 us.
    sim::PulseTrain p{0.0, 1.0, 10e-6, 4e-6, 1e-6, 1e-6, 2e-6};
    EXPECT_NEAR(p.value(2e-6), 0.5, 1e-9);       // 50 % of the rise
    EXPECT_NEAR(p.value(4e-6), 1.0, 1e-9);       // top
    EXPECT_NEAR(p.value(6e-6), 0.5, 1e-9);       // 50 % of the fall, width later
    EXPECT_NEAR(p.value(9e-6), 0.0, 1e-9);       // base
    EXPECT_NEAR(p.value(12e-6), 0.5, 1e-9);      // next period
    EXPECT_NEAR(p.mean(), 0.4, 1e-12);
    EXPECT_NEAR(p.ac_rms(), std::sqrt(0.4 * 0.6), 1e-12);

    sim::Step s{-0.45, 0.45, 1.0, 1e-9};
    EXPECT_DOUBLE_EQ(s.value(0.5), -0.45);
    EXPECT_NEAR(s.value(1.0), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.value(1.1), 0.45);
}

TEST(SignalParts, ScalingAndSumKeepTheStructure) {
    Signal a = Signal::constant(2.0);
    a.sines.push_back({1.0, 1e6, 0.0});
    a.pulses.push_back({0.0, 1.0, 1e-3, 5e-4, 0, 0, 0});
    a.noise.push_back({1e-3, 1e6});
    Signal b = Signal::constant(-1.0);
    b.noise.push_back({1e-3, 1e6});
    Signal s = 0.5 * a + b;
    EXPECT_DOUBLE_EQ(s.dc, 0.0);
    ASSERT_EQ(s.sines.size(), 1u);
    EXPECT_DOUBLE_EQ(s.sines[0].amplitude, 0.5);
    EXPECT_DOUBLE_EQ(s.pulses[0].high, 0.5);
    EXPECT_DOUBLE_EQ(s.average(0), 0.25);  // the train's mean
    EXPECT_NEAR(s.noise_rms(), std::sqrt(0.25e-6 + 1e-6), 1e-12);
    EXPECT_TRUE((0.0 * a).empty());
}

struct Bench {
    SignalNet net;
    SignalNet::Terminal ps = net.terminal("Ps1.OUT");
    SignalNet::Terminal ch = net.terminal("DUT.CH1");
    SignalNet::Terminal dmm = net.terminal("Dm1.IN");
    SignalNet::Link relay = net.link(ps, ch, 0.1, "relay");
    SignalNet::Link tee = net.link(dmm, ch, 0.1, "cable");
};

TEST(SignalNet, APathThatIsNotMadeDeliversNothing) {
    Bench b;
    b.net.drive_voltage(b.ps, Signal::constant(5.0), 0.005);
    b.net.set_load(b.ch, 1e6, 11e-12);
    EXPECT_TRUE(b.net.signal_at(b.ch).empty());
    EXPECT_EQ(b.net.dc_at(b.ch), 0.0);
    EXPECT_FALSE(b.net.joined(b.ps, b.ch));

    b.net.set_closed(b.relay, true);
    EXPECT_NEAR(b.net.dc_at(b.ch), 5.0, 1e-6);
    EXPECT_TRUE(b.net.joined(b.ps, b.ch));
    b.net.set_closed(b.relay, false);
    EXPECT_TRUE(b.net.signal_at(b.ch).empty());
}

TEST(SignalNet, LoadsDivideTheSourceAndEveryPartOfItsSignal) {
    Bench b;
    Signal s = Signal::constant(1.0);
    s.sines.push_back({0.5, 100e6, 0.0});
    s.noise.push_back({2e-3, 1e9});
    b.net.drive_voltage(b.ps, s, 50.0);  // a 50 Ohm generator
    b.net.set_load(b.ch, 50.0);
    b.net.set_closed(b.relay, true);
    const Signal& at = b.net.signal_at(b.ch);
    const double k = 50.0 / (50.0 + 50.0 + 0.1);
    EXPECT_NEAR(at.dc, k, 1e-9);
    ASSERT_EQ(at.sines.size(), 1u);
    EXPECT_NEAR(at.sines[0].amplitude, 0.5 * k, 1e-9);
    EXPECT_NEAR(at.noise_rms(), 2e-3 * k, 1e-12);
    // The pole at the node: 50 Ohm source + relay against the 50 Ohm input.
    EXPECT_NEAR(b.net.source_resistance(b.ch), 1 / (1 / 50.1 + 1 / 50.0), 1e-6);

    // The load changes at run time (the DUT switching to 1 MOhm).
    b.net.set_load(b.ch, 1e6, 11e-12);
    EXPECT_NEAR(b.net.dc_at(b.ch), 1e6 / (1e6 + 50.1), 1e-9);
    EXPECT_DOUBLE_EQ(b.net.capacitance_at(b.ch), 11e-12);
}

TEST(SignalNet, CurrentSourceMeetsItsComplianceAndSupplyItsCurrentLimit) {
    struct Case {
        const char* what;
        bool current_mode;
        double set, limit, load, volts;
        bool limiting;
    };
    const Case cases[] = {
        {"100 uA into 50 Ohm", true, 100e-6, 10.0, 50.0, 100e-6 * 50.0, false},
        {"100 uA into 1 MOhm meets 10 V", true, 100e-6, 10.0, 1e6, 10.0, true},
        {"-100 uA into 1 MOhm meets -10 V", true, -100e-6, 10.0, 1e6, -10.0, true},
        {"2 V into 50 Ohm within 100 mA", false, 2.0, 0.1, 50.0, 2.0 * 50.0 / 50.1, false},
        {"10 V into 50 Ohm held at 100 mA", false, 10.0, 0.1, 50.0, 0.1 * 50.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (c.current_mode) {
            b.net.drive_current(b.ps, Signal::constant(c.set), c.limit);
        } else {
            b.net.drive_voltage(b.ps, Signal::constant(c.set), 0.005, c.limit);
        }
        b.net.set_load(b.ch, c.load);
        b.net.set_closed(b.relay, true);
        EXPECT_NEAR(b.net.dc_at(b.ch), c.volts, std::fabs(c.volts) * 1e-3 + 1e-9);
        EXPECT_EQ(b.net.limiting(b.ps), c.limiting);
    }
}

TEST(SignalNet, MeterOnATeeSeesTheNodeAndTheTermination) {
    Bench b;
    b.net.drive_voltage(b.ps, Signal::constant(1.0), 0.005);
    b.net.set_load(b.ch, 50.0);
    b.net.set_load(b.dmm, 10e9);  // the meter's own input
    b.net.set_closed(b.relay, true);
    b.net.set_closed(b.tee, true);
    EXPECT_NEAR(b.net.dc_at(b.dmm), 1.0 * 50.0 / 50.105, 1e-6);

    // An ohmmeter at the tee with the source off the path: the termination
    // plus the cable, its own input left out.
    b.net.set_closed(b.relay, false);
    EXPECT_NEAR(b.net.resistance_seen(b.dmm), 50.1, 1e-6);
    b.net.set_closed(b.tee, false);
    EXPECT_EQ(b.net.resistance_seen(b.dmm), SignalNet::kInf);

    // As a current source with compliance, the ohmmeter reads the same.
    b.net.set_closed(b.tee, true);
    b.net.set_load(b.dmm, SignalNet::kInf);
    b.net.drive_current(b.dmm, Signal::constant(1e-3), 5.0);
    EXPECT_NEAR(b.net.dc_at(b.dmm) / 1e-3, 50.1, 1e-3);
    EXPECT_NEAR(b.net.current_out(b.dmm), 1e-3, 1e-12);
}

TEST(SignalNet, WatchersHearEveryChangeUntilTheyLeave) {
    Bench b;
    int heard = 0;
    const int id = b.net.watch([&] { ++heard; });
    const uint64_t g = b.net.generation();
    b.net.set_closed(b.relay, true);
    b.net.set_closed(b.relay, true);  // no change
    b.net.set_load(b.ch, 50.0);
    b.net.drive_voltage(b.ps, Signal::constant(1.0), 0.005);
    b.net.drive_voltage(b.ps, Signal::constant(1.0), 0.005);  // the same again: no change
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(b.net.generation(), g + 3);
    b.net.unwatch(id);
    b.net.set_closed(b.relay, false);
    EXPECT_EQ(heard, 3);
}

}  // namespace
