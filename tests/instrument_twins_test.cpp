// The model drivers against their simulated instruments on the emulated
// bus: every string a driver sends is taken (no error in the status byte),
// and what the instrument then puts out, or reads, is what was asked within
// the instrument's accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drivers/fluke_sg.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/drvr_util.h"
#include "instruments/instr_fixture.h"
#include "sim/bench/signal_net.h"
#include "sim/instruments/signal_measure.h"
#include "sim/instruments/twin.h"

namespace {

// Drives simulated instruments with command strings and checks both ends: what the driver returns
// or reads, and the signal on a shared net. A test first creates its twins, which puts them on the
// emulated bus and gathers their configuration blocks. Loading the inventory then hands those
// blocks over together, so it has to come after the last twin and before the first driver call.
// Signals reach the inputs through closed cable links, and outputs are read at named terminals,
// mostly after a 50 ohm load is set there.
class Twins : public mosk_test::InstrScenario {
protected:
    // The twin of `driver` as <cls><unit> at `address`, on board 0's bus.
    sim::Twin& twin(const char* driver, const char* cls, int unit, int address) {
        sim::TwinSetup s;
        s.cls = cls;
        s.unit = unit;
        s.address = address;
        s.net = &net;
        // The seed depends only on the address, so a rerun gets the same one and twins at
        // different addresses differ: address 11 gives 18.
        s.seed = 7 + address;
        // The vector owns the twin through a pointer, so the reference returned below stays valid
        // when later twins make the vector grow.
        twins_.push_back(sim::make_twin(driver, s));
        EXPECT_TRUE(twins_.back()) << driver;
        board0().bus().attach(*twins_.back());
        blocks_ += block(cls, driver, unit, address);
        return *twins_.back();
    }
    void load_inventory_of_twins() { inventory(blocks_); }
    sim::SignalNet::Terminal at(const char* name) { return net.terminal(name); }
    // A source (open-circuit signal, 50 ohms) joined to `to`.
    void feed(const char* to, const sim::Signal& s) {
        // The source is named after its destination, such as "Src.Pm1.IN", so each input fed has a
        // terminal of its own.
        const auto src = net.terminal(std::string("Src.") + to);
        // The amplitude in `s` is the open-circuit one; a 50 ohm input sees half. A peak of
        // 0.632456 V arrives as 0.316228 V, which is 0 dBm.
        net.drive_voltage(src, s, 50.0);
        net.set_closed(net.link(src, at(to), 0.01, "test cable"), true);
    }
    static sim::Signal sine(double peak, double hz) {
        sim::Signal s;
        s.sines.push_back({peak, hz, 0});
        return s;
    }
    // No refusal in the instrument's status byte.
    static void took(const sim::Twin& t, const char* what) {
        EXPECT_EQ(t.status() & 0x20, 0) << what;
        // 97 is 0x61; the mask drops bit 0x40, the service request bit, from both sides, so the
        // status is compared with 0x21 whether or not service is requested.
        EXPECT_NE(t.status() & 0x3F, 97 & 0x3F) << what;
    }
    double rms_into_50(const char* terminal) {
        // The load stays on the terminal after the call, so later readings there are loaded too.
        net.set_load(at(terminal), 50.0);
        const sim::Signal& s = net.signal_at(at(terminal));
        // Only the first sine counts. A signal without sines gives 0, so an output that is off can
        // be compared instead of failing on an empty list.
        return s.sines.empty() ? 0 : s.sines[0].amplitude / std::sqrt(2.0);
    }

    // Declared before the twins, so it is destroyed after them: each was given a pointer to it.
    sim::SignalNet net;
    double value = 0;

private:
    std::vector<std::unique_ptr<sim::Twin>> twins_;
    std::string blocks_;
};

// The divisor is 2 times the square root of 2, peak to peak over rms for a sine. In 50 ohms, -10
// dBm is 0.2 V p-p or 0.0707 V rms.
double vrms_of_dbm(double dbm) { return dbm_to_vpp(dbm) / 2.8284271; }

TEST_F(Twins, SignalGeneratorsPutOutWhatTheirDriversAsk) {
    fluke::reset_state();
    struct Case {
        const char* driver;
        int address;
        const char* command;
        double accuracy_db;
    } cases[] = {
        {"hp8642a", 11, "RESET;FREQ 100E6;DBM -10;OUT ON", 1.0},
        {"hp8656a", 12, "RESET;FREQ 100E6;DBM -10", 1.5},
        {"wt6722a20", 13, "RESET;FREQ 100E6;DBM -10;OUT ON", 1.0},
        {"sg7230", 14, "RESET;FREQ 100E6;DBM -10;OUT ON", 0.13},
        {"fl6061a", 15, "RESET;FREQ 100E6;DBM -4;OUT ON", 1.0},  // -10 dBm behind its 2X pad
    };
    std::vector<sim::Twin*> ts;
    int unit = 1;
    // Units follow the table's order from 1, which lets the loop below address case i as unit i +
    // 1.
    for (const Case& c : cases) ts.push_back(&twin(c.driver, "Sg", unit++, c.address));
    load_inventory_of_twins();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.driver);
        ASSERT_EQ(Sg(c.command, static_cast<int16_t>(i + 1)), 0) << last_error();
        took(*ts[i], c.command);
        const std::string out = "Sg" + std::to_string(i + 1) + ".OUT";
        const double want = vrms_of_dbm(-10);
        // The voltage ratio is turned into decibels to match the table's accuracy: 1.0 dB allows
        // about 12 % in voltage, 0.13 dB about 1.5 %.
        EXPECT_NEAR(20 * std::log10(rms_into_50(out.c_str()) / want), 0.0, c.accuracy_db);
        EXPECT_NEAR(net.signal_at(at(out.c_str())).sines[0].frequency, 100e6, 100e6 * 5e-6);
    }
    // Off: the HP 8642A stays a 50 ohm source at 0 V.
    ASSERT_EQ(Sg("OUT OFF", 1), 0);
    EXPECT_EQ(rms_into_50("Sg1.OUT"), 0.0);
}

// Every generator takes each of its driver's settings up to the ends of
// the driver's rows: the driver refuses what the instrument would.
TEST_F(Twins, GeneratorsTakeTheirDriversWholeRange) {
    fluke::reset_state();
    struct Case {
        const char* driver;
        std::vector<const char*> commands;
    } cases[] = {
        {"hp8642a", {"FREQ 1E5", "FREQ 1057.5E6", "DBM -140", "DBM 20", "VRMS 1E-6", "VRMS 2.236", "VPP 6.32"}},
        {"hp8656a", {"FREQ 1E5", "FREQ 990E6", "DBM -127", "DBM 13", "VRMS 1E-6", "VOLTS 0.998"}},
        {"wt6722a20", {"FREQ 10E6", "FREQ 8.6E9", "DBM -110", "DBM 20"}},
        {"wt6747a20", {"FREQ 20E9", "DBM 20"}},
        {"wt6759b10", {"FREQ 26.5E9", "DBM 10", "DBM -110"}},
        {"sg7230", {"FREQ 10E3", "FREQ 1.1E9", "DBM -47", "DBM 19", "VRMS 0.001", "VRMS 2"}},
        {"fl6060a", {"ATTEN 1", "FREQ 1E5", "FREQ 1050E6", "DBM -137", "DBM 15", "VRMS 1E-6", "VRMS 2"}},
        {"fl6061a", {"ATTEN 1", "FREQ 1E4", "FREQ 1050E6", "DBM -127", "DBM 15", "VPP 5.65"}},
        {"fl6060b", {"ATTEN 1", "FREQ 1E4", "FREQ 1050E6", "DBM -127", "DBM 15", "VRMS 2"}},
    };
    std::vector<sim::Twin*> ts;
    // All nine generators share the bus, as units 1 to 9 at addresses 2 to 10.
    for (size_t i = 0; i < std::size(cases); ++i)
        ts.push_back(&twin(cases[i].driver, "Sg", static_cast<int>(i + 1), static_cast<int>(2 + i)));
    load_inventory_of_twins();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].driver);
        // No RESET comes between commands, so each setting is tried on top of the earlier ones:
        // ATTEN 1 is in force for the rest of a Fluke row, and the levels are set at the last
        // frequency sent.
        for (const char* c : cases[i].commands) {
            ASSERT_EQ(Sg(c, static_cast<int16_t>(i + 1)), 0) << c << ": " << last_error();
            took(*ts[i], c);
        }
    }
}

TEST_F(Twins, PowerMetersReadWhatArrives) {
    const char* drivers[] = {"hp437b", "ma6960", "hu47770h", "hp436a"};
    std::vector<sim::Twin*> ts;
    for (int u = 1; u <= 4; ++u) ts.push_back(&twin(drivers[u - 1], "Pm", u, 20 + u));
    load_inventory_of_twins();
    // 0 dBm into each sensor's 50 ohms at 100 MHz.
    for (int u = 1; u <= 4; ++u) feed(("Pm" + std::to_string(u) + ".IN").c_str(), sine(2 * 0.316228, 100e6));
    for (int u = 1; u <= 4; ++u) {
        SCOPED_TRACE(drivers[u - 1]);
        ASSERT_EQ(Pm("RESET;ZERO;MODE DBM;FREQ 100E6;SEND", &value, static_cast<int16_t>(u)), 0) << last_error();
        took(*ts[u - 1], "SEND");
        // The meter's gain error before a calibration (1 %), the sensor against
        // its label (0.3 %), the source's own loss in the cable.
        EXPECT_NEAR(value, 0.0, 0.06);
        // Without a RESET the zero and the frequency from the first command string still apply;
        // only the unit changes.
        ASSERT_EQ(Pm("MODE WATTS;SEND", &value, static_cast<int16_t>(u)), 0) << last_error();
        // Scaled to 1 mW, the 1.5 % allowed here is about the same width as the 0.06 dB above.
        EXPECT_NEAR(value / 1e-3, 1.0, 0.015);
    }
}

TEST_F(Twins, CountersCountWhatArrives) {
    sim::Twin& a = twin("dc7210", "Dc", 1, 14);
    sim::Twin& b = twin("dc3780", "Dc", 2, 15);
    load_inventory_of_twins();
    feed("Dc1.IN", sine(1.0, 10.0075e6));
    feed("Dc2.IN", sine(1.0, 10.0075e6));
    ASSERT_EQ(Dc("RESET;MODE FREQ;TERM A 50;COUP A AC;AUTO ON;SEND 5", &value, 1), 0) << last_error();
    took(a, "SEND");
    EXPECT_NEAR(value, 10.0075e6, 10.0075e6 * 2e-7);
    // Sent without RESET, so the 50 ohm termination and the automatic trigger level carry over
    // from the frequency reading.
    ASSERT_EQ(Dc("MODE PERIOD;SEND 5", &value, 1), 0) << last_error();
    EXPECT_NEAR(value, 1 / 10.0075e6, 1e-13);
    // The source's 1 V peak is halved by the termination to 0.5 V peak, so the amplitude expected
    // is the peak-to-peak value, 1 V.
    ASSERT_EQ(Dc("AMPL A", &value, 1), 0) << last_error();
    EXPECT_NEAR(value, 1.0, 0.02);  // 2 V open circuit into its 50 ohms

    ASSERT_EQ(Dc("RESET;MODE FREQ;TERM A 50;AUTO ON;SEND 5", &value, 2), 0) << last_error();
    took(b, "SEND");
    EXPECT_NEAR(value, 10.0075e6, 10.0075e6 * 1e-5);
    // With its level held far from the signal it does not trigger: 0.
    ASSERT_EQ(Dc("AUTO OFF;LEVEL A 3;SEND 5", &value, 2), 0) << last_error();
    // The input swings only 0.5 V either side of zero and never crosses 3 V. The call still
    // succeeds, so a caller learns of the missing trigger from the value alone.
    EXPECT_EQ(value, 0.0);
}

TEST_F(Twins, FunctionGeneratorsPutOutTheirWaves) {
    sim::Twin& g1 = twin("hp3325a", "Fg", 1, 17);
    sim::Twin& g2 = twin("hp8116a", "Fg", 2, 16);
    sim::Twin& g3 = twin("fg7210", "Fg", 3, 18);
    load_inventory_of_twins();
    struct Case {
        int unit;
        sim::Twin* t;
        const char* command;
    } cases[] = {
        {1, &g1, "RESET;FUNC SQUARE;FREQ 1E3;VPP 2;OFFSET 0.5;OUT ON"},
        {2, &g2, "RESET;FUNC SQUARE;FREQ 1E3;VPP 2;OFFSET 0.5;OUT ON"},
        {3, &g3, "RESET;FUNC SQUARE;FREQ 1E3;VPP 2;OFFSET 0.5;OUT ON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(Fg(c.command, static_cast<int16_t>(c.unit)), 0) << last_error();
        took(*c.t, c.command);
        const std::string out = "Fg" + std::to_string(c.unit) + ".OUT";
        // The load must be in place before the signal is read, because the 2 V p-p and the 0.5 V
        // offset are expected across 50 ohms.
        net.set_load(at(out.c_str()), 50.0);
        const sim::Signal& s = net.signal_at(at(out.c_str()));
        // Stops the test here if there is no pulse, since the period is taken from the first one
        // below.
        ASSERT_EQ(s.pulses.size(), 1u);
        // 2 V p-p into 50 ohms around +0.5 V, within the generators' 3 %.
        EXPECT_NEAR(sim::peak_to_peak(s), 2.0, 0.06);
        EXPECT_NEAR(s.average(0) , 0.5, 0.06);
        EXPECT_NEAR(1 / s.pulses[0].period, 1e3, 1e3 * 1e-4);
    }
    // A sine of 1 V rms from the 3325A.
    ASSERT_EQ(Fg("OFFSET 0;FUNC SINE;FREQ 1E6;VRMS 1", 1), 0) << last_error();
    took(g1, "VRMS");
    EXPECT_NEAR(rms_into_50("Fg1.OUT"), 1.0, 0.05);
}

TEST_F(Twins, AttenuatorsAndTheirPulser) {
    sim::Twin& a = twin("at7210", "Atten", 1, 9);
    sim::Twin& t = twin("tm4471", "Atten", 2, 10);
    load_inventory_of_twins();
    ASSERT_EQ(Atten("RESET;DIVIDE 10;OUT ON", 1), 0) << last_error();
    EXPECT_EQ(a.status(), 0);
    net.set_load(at("Atten1.OUT"), 50.0);
    const sim::Signal& p = net.signal_at(at("Atten1.OUT"));
    ASSERT_EQ(p.pulses.size(), 1u);
    // A tenth of a 1 V step, within 0.6 % or 0.6 mV; this unit makes its own pulse and needs no
    // feed.
    EXPECT_NEAR(p.pulses[0].high - p.pulses[0].low, 0.1, 0.1 * 0.006);
    EXPECT_NEAR(sim::rise_time(p), 150e-12, 1e-12);
    ASSERT_EQ(Atten("INVERT ON", 1), 0);
    // The signal is fetched again after the change. Inverted, even the pulse's high level lies
    // below zero.
    EXPECT_LT(net.signal_at(at("Atten1.OUT")).pulses[0].high, 0);

    // The TM 4471 between a 1 V DC source (into its 50 ohms) and a 50 ohm load.
    feed("Atten2.IN", sim::Signal::constant(2.0));
    net.set_load(at("Atten2.OUT"), 50.0);
    ASSERT_EQ(Atten("RESET;DIVIDE 10;OUT ON", 2), 0) << last_error();
    took(t, "DIVIDE");
    // 2 V open circuit is 1 V at the input, and divided by 10 leaves 0.1 V, within 1.2 mV.
    EXPECT_NEAR(net.dc_at(at("Atten2.OUT")), 0.1, 0.1 * 0.012);
    ASSERT_EQ(Atten("INVERT ON", 2), 0);
    EXPECT_NEAR(net.dc_at(at("Atten2.OUT")), -0.1, 0.1 * 0.012);
    ASSERT_EQ(Atten("OUT OFF", 2), 0);
    // Off means no signal at all at the output, not a level of 0 V.
    EXPECT_TRUE(net.signal_at(at("Atten2.OUT")).empty());
}

TEST_F(Twins, CalibrationGeneratorsAndThe3780) {
    sim::Twin& cg = twin("cg7211", "Cg", 1, 25);
    sim::Twin& osc = twin("osc3780", "Osc", 1, 27);
    load_inventory_of_twins();
    net.set_closed(net.link(at("Cg1.OUT"), at("Osc1.IN"), 0.05, "cable"), true);
    ASSERT_EQ(Cg("RESET;MODE DC;TERM 1M;MAG 1;OUT ON", 1), 0) << last_error();
    EXPECT_EQ(cg.status(), 0);
    EXPECT_NEAR(net.dc_at(at("Osc1.IN")), 1.0, 1e-4);
    ASSERT_EQ(Cg("ERROR_SET 2.5;ERROR_READ", 1, &value), 0) << last_error();
    EXPECT_EQ(value, 2.5);
    // The error is in per cent of the magnitude: 1 V with 2.5 % added is 1.025 V.
    EXPECT_NEAR(net.dc_at(at("Osc1.IN")), 1.025, 1e-4);
    // The error goes back to 0 first, or the square would come out 2.5 % high, 0.5125 V instead of
    // 0.5 V.
    ASSERT_EQ(Cg("ERROR_SET 0;MODE SQUARE;FREQ 1E3;MAG 0.5", 1), 0) << last_error();

    // At these scales the square is 2.5 divisions high and one 1 ms period spans 5 divisions.
    ASSERT_EQ(Osc("RESET;VOLTDIV CH1 0.2;COUP CH1 DC;SECDIV 2E-4", &value, 1), 0) << last_error();
    EXPECT_EQ(osc.status(), 0);
    ASSERT_EQ(Osc("VALUE? PK2PK CH1", &value, 1), 0) << last_error();
    // 2 % of the reading plus 10 mV, 20 mV in all.
    EXPECT_NEAR(value, 0.5, 0.5 * 0.02 + 0.01);
    ASSERT_EQ(Osc("VALUE? FREQ CH1", &value, 1), 0) << last_error();
    EXPECT_NEAR(value, 1e3, 1e3 * 1e-4);
    // SEND: the chosen measurement through the service request.
    value = 0;
    ASSERT_EQ(Osc("SEND", &value, 1), 0) << last_error();
    EXPECT_NEAR(value, 1e3, 1e3 * 1e-4);
    took(osc, "SEND");
    // A channel with nothing on it reads no frequency.
    ASSERT_EQ(Osc("VALUE? FREQ CH2", &value, 1), 0);
    // The driver reports success here too; 9.9e37 in the value is the only sign that nothing was
    // measured.
    EXPECT_EQ(value, 9.9e37);
}

}  // namespace
