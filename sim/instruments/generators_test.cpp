// The generator, attenuator, power-meter, counter, calibrator and 3780
// models on a bus of their own: what each refuses the way its instrument
// signals it (the setting left as it was), the forms of their replies, and
// the manual generators' dials.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/bench/signal_net.h"
#include "sim/instruments/bus_probe.h"
#include "sim/instruments/fluke_rf.h"
#include "sim/instruments/manual_sine.h"
#include "sim/instruments/models.h"
#include "sim/instruments/twin.h"

namespace {

struct GenRig : ::testing::Test {
    GenRig() { plat::set_fast_clock(true); }

    sim::Twin& add(const char* driver, const char* cls, int address, int unit = 1) {
        sim::TwinSetup s;
        s.cls = cls;
        s.unit = unit;
        s.address = address;
        s.net = &net;
        s.seed = 5;
        twins.push_back(sim::make_twin(driver, s));
        EXPECT_TRUE(twins.back()) << driver;
        bus.attach(*twins.back());
        return *twins.back();
    }
    double rms_into_50(const char* name) {
        const auto t = net.terminal(name);
        net.set_load(t, 50.0);
        const sim::Signal& s = net.signal_at(t);
        return s.sines.empty() ? 0 : s.sines[0].amplitude / std::sqrt(2.0);
    }

    sim::SignalNet net;
    sim::Bus bus{0};
    sim::BusProbe probe{bus};
    std::vector<std::unique_ptr<sim::Twin>> twins;
};

// Programmable generators flag a refused setting in their status byte (the
// poll reads and clears it) and keep the setting they had.
TEST_F(GenRig, RfGeneratorsRefuseWhatTheyCannotSet) {
    struct Case {
        const char* driver;
        int address;
        const char* good;   // a setting they take (output on, 100 MHz)
        const char* bad;
    } cases[] = {
        {"fl6060a", 2, "FR100MZ,AP0.1V,RO1", "FR1100MZ"},
        {"fl6060a", 2, "FR100MZ,AP0.1V,RO1", "AP25DB"},
        {"fl6060a", 2, "FR100MZ,AP0.1V,RO1", "FR50KZ"},     // the 6060A starts at 100 kHz
        {"fl6060a", 2, "FR100MZ,AP0.1V,RO1", "XX1"},
        {"hp8642a", 3, "FR100MZAP0.1VLR1", "FR1100MZ"},
        {"hp8642a", 3, "FR100MZAP0.1VLR1", "AP25DB"},
        {"hp8656a", 4, "FR100MZAP0.1VL", "R1"},             // no output code
        {"hp8656a", 4, "FR100MZAP0.1VL", "AP15DM"},
        {"wt6759b10", 5, "CF1100MH,L1-7DM,RF1", "L115DM"},  // +10 dBm at the most
        {"wt6759b10", 5, "CF1100MH,L1-7DM,RF1", "CF15MH"},
    };
    int unit = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.bad);
        twins.clear();
        sim::Twin& g = add(c.driver, "Sg", c.address, ++unit);
        const std::string out = "Sg" + std::to_string(unit) + ".OUT";
        probe.write(c.address, c.good);
        EXPECT_EQ(probe.poll(c.address), 0);
        const double before = rms_into_50(out.c_str());
        EXPECT_GT(before, 0.01);
        probe.write(c.address, c.bad);
        EXPECT_EQ(probe.poll(c.address), 0x20);
        EXPECT_EQ(probe.poll(c.address), 0);
        EXPECT_EQ(rms_into_50(out.c_str()), before);
        (void)g;
    }
}

TEST_F(GenRig, FlukeLevelsInEveryUnitAndItsOutputSwitch) {
    sim::Twin& g = add("fl6061a", "Sg", 2);
    sim::RfSetting s;
    probe.write(2, "AE0,AI0,FI0,FE0");
    EXPECT_EQ(probe.poll(2), 0);
    probe.write(2, "AP-120DB,FR1MZ,RO0");
    EXPECT_EQ(probe.poll(2), 0);
    ASSERT_TRUE(sim::fluke_setting(g, &s));
    EXPECT_FALSE(s.on);
    EXPECT_EQ(rms_into_50("Sg1.OUT"), 0.0);
    probe.write(2, "FR10KZ");  // the 6061A goes down to 10 kHz
    EXPECT_EQ(probe.poll(2), 0);
    for (const char* level : {"AP0.223607V", "AP223.607MV", "AP0DB", "AP223607UV"}) {
        probe.write(2, std::string(level) + ",RO1");
        ASSERT_TRUE(sim::fluke_setting(g, &s));
        EXPECT_NEAR(s.vrms, 0.223607, 1e-5) << level;
        EXPECT_TRUE(s.on);
    }
    EXPECT_EQ(probe.poll(2), 0);
    // +19 dBm, the top of the overrange, but no more.
    probe.write(2, "AP2V");
    EXPECT_EQ(probe.poll(2), 0);
    probe.write(2, "AP2.1V");
    EXPECT_EQ(probe.poll(2), 0x20);
}

TEST_F(GenRig, KovInstrumentsReportRefusalsInTheirStatus) {
    add("sg7230", "Sg", 8);
    add("fg7210", "Fg", 18);
    add("at7210", "Atten", 9);
    add("dc7210", "Dc", 14);
    add("cg7201", "Cg", 25);
    add("osc3780", "Osc", 27);
    struct Case {
        int address;
        const char* message;
        int status;
    } cases[] = {
        {8, "FRE 1.000000E+08;AMP -10.000000:DBM;OUT ON", 0},
        {8, "FRE 2.0E9", 98},
        {8, "AMP 3", 98},
        {8, "AMP 1:DBW", 97},
        {18, "FUNC SQUARE;FREQ 1E3;AMPL 2;OFFS 0.5;OUT ON", 0},
        {18, "FREQ 3E7", 98},
        {18, "FUNC TRIANGLE;FREQ 2E6", 98},
        {18, "OFFS 4.5", 98},
        {9, "DIV 20;INV OFF;OUT ON", 0},
        {9, "DIV 3", 98},
        {14, "FUNC PER;ATT A,10;LEV A,12.5;TERM B,50", 0},
        {14, "LEV B,6", 98},
        {14, "FUNC SPEED", 97},
        {25, "MODE DCV;MAG 1;TERM 1M;OUT ON;DEV -1.5", 0},
        {25, "MODE MARK", 97},
        {25, "MAG 6;TERM 50", 98},
        {27, "CH1 VOLTS:0.5;HOR ASEC:2E-9;MEAS PK2PK,CH1", 0},
        {27, "CH1 VOLTS:0.3", 98},
        {27, "MEAS SPEED,CH1", 97},
    };
    for (const Case& c : cases) {
        probe.write(c.address, c.message);
        EXPECT_EQ(probe.poll(c.address), c.status) << c.message;
    }
    EXPECT_EQ(probe.query(25, "DEV?"), "DEV -1.50\r\n");
    EXPECT_EQ(probe.query(14, "READ?"), "0\r\n");
}

TEST_F(GenRig, CodedInstrumentsRefuseInTheirStatusBit) {
    add("hp3325a", "Fg", 17);
    add("hp8116a", "Fg", 16, 2);
    add("tm4471", "Atten", 10);
    add("hp437b", "Pm", 13);
    add("hp436a", "Pm", 24, 2);
    struct Case {
        int address;
        const char* message;
        int status;
    } cases[] = {
        {17, "FU1,FR1000.000000HZ,AM0.001000VO,OF0.000000VO,RF1", 0},
        {17, "FU3FR1MH", 0x20},          // triangles stop at 11 kHz
        {17, "AM11VO", 0x20},
        {17, "OF4.8VO", 0},              // with its 1 mV amplitude: within 5 V
        {17, "AM1VO", 0x20},             // 4.8 V and 0.5 V peak: beyond
        {16, "M1,W1,FRQ 1.000000E+03 HZ,AMP 1.0000E-02 V,OFS 0.0000E+00 V,C0,D1\r\n", 0},
        {16, "AMP 2.0000E+01 V\r\n", 0x20},
        {16, "FRQ 6.0E+07 HZ\r\n", 0x20},
        {16, "Q7\r\n", 0x20},
        {10, "RA020P1O1", 0},
        {10, "A200", 0x20},
        {10, "A02", 0x20},
        {13, "PRLGRARM3ENFM4ENSE1ENFR100.000000MZZE", 0},
        {13, "FM12EN", 0x20},
        {24, "9DZ", 0},
        {24, "X", 0x20},
    };
    for (const Case& c : cases) {
        probe.write(c.address, c.message);
        EXPECT_EQ(probe.poll(c.address), c.status) << c.message;
    }
}

// The readings come in the forms the drivers parse.
TEST_F(GenRig, PowerMeterRepliesInTheirOwnForms) {
    add("hp437b", "Pm", 13);
    add("hp436a", "Pm", 24, 2);
    add("ma6960", "Pm", 21, 3);
    add("hu47770h", "Pm", 23, 4);
    // 1 mW into each 50 ohm sensor at 10 MHz.
    for (int u = 1; u <= 4; ++u) {
        const auto src = net.terminal("Src" + std::to_string(u));
        sim::Signal s;
        s.sines.push_back({2 * 0.316228, 10e6, 0});
        net.drive_voltage(src, s, 50.0);
        net.set_closed(net.link(src, net.terminal("Pm" + std::to_string(u) + ".IN"), 0.001, "cable"), true);
    }
    const auto r437 = probe.query(13, "PRLGZETR1");
    ASSERT_TRUE(r437);
    // No factor applied (table 0): the sensor's 99.6 % and the meter's gain
    // error before a calibration.
    EXPECT_NEAR(std::strtod(r437->c_str(), nullptr), 0.0, 0.1) << *r437;
    const auto r436 = probe.query(24, "DZT");
    ASSERT_TRUE(r436);
    ASSERT_GE(r436->size(), 12u) << *r436;
    EXPECT_EQ(r436->substr(0, 1), "P");
    EXPECT_EQ(r436->substr(2, 1), "D");
    EXPECT_NEAR(std::strtod(r436->c_str() + 3, nullptr), 0.0, 0.1) << *r436;
    EXPECT_EQ(r436->substr(r436->size() - 2), "\r\n");
    const auto w = probe.query(21, "IPUN1,SR-ZETR");
    ASSERT_TRUE(w);
    EXPECT_NEAR(std::strtod(w->c_str(), nullptr), 1e-3, 1.5e-5) << *w;
    // The Hughes divides by the factor it is given: 50 % reads twice the power.
    const auto h = probe.query(23, "IPZK50T");
    ASSERT_TRUE(h);
    EXPECT_NEAR(std::strtod(h->c_str(), nullptr), 2e-3, 3e-5) << *h;
    // Over range on the 436A.
    const auto src = net.terminal("Src2");
    sim::Signal big;
    big.sines.push_back({2 * 4.0, 10e6, 0});  // 4 V peak into 50 ohms: +22 dBm
    net.drive_voltage(src, big, 50.0);
    const auto over = probe.query(24, "T");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->substr(0, 1), "R") << *over;
}

TEST(ManualSine, DialsReferenceAndRanges) {
    plat::set_fast_clock(true);
    sim::SignalNet net;
    sim::TwinSetup s;
    s.cls = "Sg";
    s.unit = 4;
    s.net = &net;
    std::unique_ptr<sim::Twin> g = sim::make_sg254(s);
    sim::ManualSineState st;
    // Left at the bottom of its range, reference out.
    ASSERT_TRUE(sim::manual_sine_state(*g, &st));
    EXPECT_EQ(st.dial_hz, 245e6);
    EXPECT_FALSE(st.reference);
    // The dial reads to 0.1 % of its setting; beyond the range it stops.
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "501.234 MHz"));
    ASSERT_TRUE(sim::manual_sine_state(*g, &st));
    EXPECT_DOUBLE_EQ(st.dial_hz, 501e6);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "2 GHz"));
    ASSERT_TRUE(sim::manual_sine_state(*g, &st));
    EXPECT_EQ(st.dial_hz, 1050e6);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "632 mV p-p"));
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "REF", "IN"));
    ASSERT_TRUE(sim::manual_sine_state(*g, &st));
    EXPECT_EQ(st.out_hz, 6e6);
    EXPECT_NEAR(st.out_vpp, 0.632, 0.632 * 0.02);  // flatness +-1.5 %
    // What reaches a 50 ohm load.
    const auto out = net.terminal("Sg4.OUT");
    net.set_load(out, 50.0);
    EXPECT_NEAR(2 * net.signal_at(out).sines[0].amplitude, st.out_vpp, 1e-9);
    EXPECT_FALSE(sim::set_manual_sine_control(*g, "AMPLITUDE MULTIPLIER", "X.01"));  // the SG253's
    EXPECT_FALSE(sim::set_manual_sine_control(*g, "FREQUENCY", "fast"));
    EXPECT_EQ(sim::shown_quantity("100 MHz"), 100e6);
    EXPECT_EQ(sim::shown_quantity("632 mV p-p"), 0.632);
    EXPECT_EQ(sim::shown_quantity("0.5 volts p-p"), 0.5);
    EXPECT_TRUE(std::isnan(sim::shown_quantity("volts")));
}

}  // namespace
