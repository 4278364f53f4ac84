// The multimeter models on a bus of their own, reading a source on the
// bench through their terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "sim/bench/signal_net.h"
#include "sim/instruments/bus_probe.h"
#include "sim/instruments/twin.h"

namespace {

using sim::Signal;

struct MeterBench : ::testing::Test {
    MeterBench() { plat::set_fast_clock(true); }

    // The meter `driver` at address 22, its input joined to a source.
    sim::Twin& meter(const char* driver) {
        sim::TwinSetup s;
        s.cls = "Dm";
        s.address = 22;
        s.net = &net;
        s.seed = 7;
        twin = sim::make_twin(driver, s);
        EXPECT_TRUE(twin) << driver;
        bus.attach(*twin);
        src = net.terminal("Ps1.OUT");
        net.link(src, net.find("Dm1.IN"), 0.05, "cable");
        net.set_closed(0, true);
        return *twin;
    }
    void source(double volts, double r = 0.005) { net.drive_voltage(src, Signal::constant(volts), r); }
    double number(const std::optional<std::string>& reply) {
        EXPECT_TRUE(reply.has_value());
        return reply ? std::strtod(reply->c_str(), nullptr) : NAN;
    }

    sim::SignalNet net;
    sim::Bus bus{0};
    sim::BusProbe probe{bus};
    std::unique_ptr<sim::Twin> twin;
    sim::SignalNet::Terminal src = sim::SignalNet::kNone;
};

TEST_F(MeterBench, Hp3456aReadsItsNodeWithinItsAccuracy) {
    meter("hp3456a");
    source(5.0);
    ASSERT_TRUE(probe.write(22, "HS0F1R1Z0T1"));
    ASSERT_TRUE(probe.write(22, "R4"));  // 10 V range
    ASSERT_TRUE(probe.write(22, "SO1SM006"));
    ASSERT_TRUE(probe.write(22, "T3"));
    const int stb = probe.wait_status(22, 0x04);
    EXPECT_EQ(stb & 0x04, 0x04);
    EXPECT_EQ(stb & 0x40, 0x40);  // the mask asked for a service request
    const auto r = probe.read(22);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(r->size() - 2), "\r\n");
    // 10 V range: +/-(20 ppm + 2 counts of 10 uV); the meter's 10 GOhm does not load.
    EXPECT_NEAR(number(r), 5.0, 5.0 * 20e-6 + 2e-5);
    EXPECT_NE(number(r), 5.0);  // a real reading, not the exact value
    EXPECT_EQ(probe.poll(22) & 0x04, 0);  // read: no longer ready
}

TEST_F(MeterBench, Hp3456aSignalsWhatItRefusesAndWhatIsOverRange) {
    meter("hp3456a");
    source(5.0);
    struct Case {
        const char* codes;
        bool error;
    };
    const Case cases[] = {
        {"F1R4T3", false},
        {"F9", true},    // no such function
        {"F2R2", true},  // ACV has no 0.1 V range
        {"F1R7", true},  // nor DCV a 10 kV one
        {"SM009", true}, // not octal
        {"6STIR4F1", false},  // R4 first: F1 with R7 still set would be illegal
        {"X1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        probe.write(22, c.codes);
        const int stb = probe.poll(22);
        EXPECT_EQ((stb & 0x10) != 0, c.error);
        EXPECT_EQ(probe.poll(22) & 0x10, 0);  // reported once
    }
    // 5 V on the 1 V range is over range.
    probe.write(22, "F1R3T3");
    EXPECT_EQ(probe.wait_status(22, 0x84) & 0x80, 0x80);
}

TEST_F(MeterBench, Hp3456aOhmsDrivesItsTestCurrentIntoWhatIsConnected) {
    meter("hp3456a");
    // The DUT's 50 Ohm termination at the far end of the cable.
    net.set_load(src, 50.0);
    probe.write(22, "F4R2T3");  // 2-wire, 100 Ohm range, 1 mA
    probe.wait_status(22, 0x04);
    EXPECT_NEAR(number(probe.read(22)), 50.05, 50.05 * 30e-6 + 4e-4);
    // Nothing at the end: over range.
    net.set_closed(0, false);
    probe.write(22, "T3");
    EXPECT_EQ(probe.wait_status(22, 0x84) & 0x80, 0x80);
}

TEST_F(MeterBench, Hp3456aWaitsForItsTriggerInExternalMode) {
    meter("hp3456a");
    source(1.0);
    probe.write(22, "F1R3T2");
    probe.wait(2);
    EXPECT_EQ(probe.poll(22) & 0x04, 0);
    probe.trigger(22);
    EXPECT_EQ(probe.wait_status(22, 0x04) & 0x04, 0x04);
    EXPECT_NEAR(number(probe.read(22)), 1.0, 1e-4);
}

}  // namespace

namespace {

// One meter reading 5 V on a 20 V-class range in its own language, then
// refusing what it would refuse.
struct Language {
    const char* driver;
    std::vector<const char*> setup;  // selects DCV on a range that holds 5 V
    const char* take;                // starts a reading
    int ready;                       // the status bit (or KOV status) of a reading that waits
    bool kov;                        // status is a whole code, not bits
    double tolerance;                // accuracy on that range at 5 V, with noise
    const char* over;                // a message that reads 5 V over range
    int over_status;
    const char* refused;             // a message it refuses
    int refused_status;
};

TEST_F(MeterBench, EveryMeterSpeaksItsOwnLanguage) {
    const Language cases[] = {
        {"hp3478a", {"H1", "F1R1", "M11"}, "T3", 0x01, false, 5 * 7e-5 + 2e-4 + 1e-4, "R0T3", -1, "F7", 0x04},
        {"fl8840a", {"*", "F1R3"}, "N16P1?", 0x10, false, 5 * 8e-5 + 2e-4 + 1e-4, "R2?", 0x01, "F9", 0x20},
        {"fl8842a", {"*", "F1R3"}, "N16P1?", 0x10, false, 5 * 4e-5 + 2e-4 + 1e-4, "R2?", 0x01, "R7", 0x20},
        {"dm7210", {"INIT", "DCV 10"}, "OPC ON;SEND", 66, true, 5 * 3e-4 + 2e-3 + 1e-3, "DCV 0.1;SEND", 102, "DCV 2000", 98},
        {"dm7310", {"INIT", "FUNC DCV;RANGE 3"}, "OPC ON;SEND", 66, true, 5 * 4e-5 + 2e-4 + 1e-4, "RANGE 2;SEND", 102, "RANGE 9", 98},
        {"dm3780", {"INIT", "DCV 10"}, "RQS ON; OPC ON; DMMS?", 66, true, 5 * 2.5e-3 + 1e-2 + 5e-3, "DCV 0.1;DMMS?", 102, "HIOHMS 100", 98},
    };
    for (const Language& c : cases) {
        SCOPED_TRACE(c.driver);
        twin.reset();
        meter(c.driver);
        source(5.0);
        for (const char* m : c.setup) ASSERT_TRUE(probe.write(22, m));
        probe.write(22, c.take);
        const int stb = c.kov ? probe.wait_status(22, 0xFF) : probe.wait_status(22, static_cast<uint8_t>(c.ready));
        if (c.kov) EXPECT_EQ(stb, c.ready); else EXPECT_EQ(stb & c.ready, c.ready);
        const double v = number(probe.read(22));
        EXPECT_NEAR(v, 5.0, c.tolerance);
        EXPECT_NE(v, 5.0);

        probe.write(22, c.over);
        if (c.over_status < 0) {
            // The 3478A shows over range in its reading.
            probe.wait_status(22, 0x01);
            EXPECT_EQ(number(probe.read(22)), 9.99999e9);
        } else {
            const int o = probe.wait_status(22, c.kov ? 0xFF : static_cast<uint8_t>(c.over_status));
            if (c.kov) EXPECT_EQ(o, c.over_status); else EXPECT_EQ(o & c.over_status, c.over_status);
        }
        while (probe.poll(22) > 0 && c.kov) {
        }
        probe.write(22, c.refused);
        const int r = probe.poll(22);
        if (c.kov) EXPECT_EQ(r, c.refused_status); else EXPECT_EQ(r & c.refused_status, c.refused_status);
    }
}

TEST_F(MeterBench, KovMetersAnswerTheirSettingQueries) {
    meter("dm7310");
    probe.write(22, "FUNC OHMS;RANGE 2");
    EXPECT_EQ(*probe.query(22, "SET?"), "FUNC OHMS;RANGE 2\r\n");
    EXPECT_EQ(*probe.query(22, "func?;range?"), "FUNC OHMS;RANGE 2\r\n");
    probe.write(22, "RANGE 0");
    EXPECT_EQ(*probe.query(22, "range?"), "RANGE 0\r\n");
    twin.reset();
    meter("dm7210");
    probe.write(22, "ACV");
    EXPECT_EQ(*probe.query(22, "FUNCT?"), "FUNCT ACV\r\n");
    twin.reset();
    meter("fl8840a");
    probe.write(22, "F3R2");
    EXPECT_EQ(*probe.query(22, "G0"), "3200\r\n");
}

}  // namespace
