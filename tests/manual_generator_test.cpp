// Manual-generator assistance on the simulated bench: the routines route a
// manual generator to the DUT and guide the simulated operator, who sets
// the generator's dials against the DUT's readings, until the DUT reads
// the target; a careless operator keeps the routine asking.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <string>

#include "datalog/datalog.h"
#include "gpib/dutio.h"
#include "platform/brk.h"
#include "platform/keyboard.h"
#include "procedures/manual_gen.h"
#include "sim/bench/operator.h"
#include "sim/instruments/manual_sine.h"
#include "testlib/dut_helpers.h"
#include "tests/station_bench.h"

namespace {

class ManualGenerator : public mosk_test::StationBench {
protected:
    void SetUp() override {
        LogMode = LOG_OFF;
        channel_path_reset();
        manual_gen_state() = ManualGenState{};
    }
    // The bench with `bench_toml` in MOSKSIM (empty: the default bench).
    void build(const std::string& bench_toml = "") {
        std::filesystem::create_directories(drives.root() / "sim");
        if (!bench_toml.empty()) std::ofstream(drives.root() / "sim" / "bench.toml") << bench_toml;
        StationBench::SetUp();
        // The keyboard hook polls while the station waits: the operator
        // watches the screen and the interrupt key is noticed.
        plat::kbd_install();
        // Every row the operator saw, while the routines wait as well as at
        // a key.
        bench->bench_operator().add_reader([this](const sim::Operator::Screen& screen, int) {
            for (const std::string& row : screen)
                if (!row.empty()) rows_.insert(row);
        });
    }
    bool shown(const std::string& text) const {
        for (const std::string& r : rows_)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    void TearDown() override {
        plat::kbd_remove();
        StationBench::TearDown();
    }
    sim::ManualSineState generator(int unit) {
        sim::ManualSineState s;
        EXPECT_TRUE(sim::manual_sine_state(*bench->instrument("Sg", unit), &s));
        return s;
    }
    // Presses the interrupt key once the operator has looked at `text` on
    // the screen `times` times -- or, with `counted`, once `times` different
    // rows holding `counted` have stood with it (so many readings shown).
    void interrupt_after(const std::string& text, int times, const std::string& counted = "") {
        bench->bench_operator().add_reader([this, text, times, counted](const sim::Operator::Screen& s, int) {
            bool with = false;
            for (const std::string& row : s) with = with || row.find(text) != std::string::npos;
            if (!with) return;
            if (counted.empty()) {
                ++seen_;
            } else {
                for (const std::string& row : s)
                    if (row.find(counted) != std::string::npos) counted_.insert(row);
                seen_ = static_cast<int>(counted_.size());
            }
            if (seen_ == times && !pressed_) {
                pressed_ = true;
                keys().add_ahead(plat::keys::F2);
            }
        });
    }
    int seen_ = 0;
    bool pressed_ = false;
    std::set<std::string> counted_;
    std::set<std::string> rows_;
};

// hf_cal's frequency step at 100 MHz on CH1: the operator is told to set the
// frequency, the DUT's readings guide the trim, five good readings in a row
// end it; the frequency is then within the tolerance of 3 %.
TEST_F(ManualGenerator, GuidesTheOperatorToTheFrequency) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC"), 0) << last_error();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(hf_manual_generator("FREQ 1.00075e8; ATTEN 2; VPP 0.6; OUT ON", 1, 1.0e8, 1), 0) << last_error();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(saw("CONNECT SG253 SINE GENERATOR OUTPUT"));
    EXPECT_TRUE(shown("SG253 FREQUENCY IS NOW"));
    EXPECT_TRUE(shown("SG253 FREQUENCY SET TO <100.075> MHz MIN=97.073 MAX=103.077 ?"));
    EXPECT_TRUE(shown("Confirm Signal Source Setup"));
    EXPECT_FALSE(shown("SG253 AMPLITUDE IS SET FOR"));  // frequency only
    const sim::ManualSineState s = generator(3);
    EXPECT_NEAR(s.out_hz / 100.075e6, 1.0, 0.03);
    EXPECT_FALSE(s.reference);
    EXPECT_EQ(manual_routing().generator, 3);
    EXPECT_LT(ms, 5000.0);
}

// The reference step (mode 0) of a 500 MHz check on CH2: the SG254 on its
// 6 MHz reference; the amplitude guided to 6 divisions on the gauge, then
// three good frequency readings of the reference.
TEST_F(ManualGenerator, GuidesTheReferenceLevelOfTheSg254) {
    build();
    // The trigger early in the record: at 25 ns per division the record
    // holds 1.5 periods of the reference, two rising crossings only so.
    ASSERT_GT(DutWrite("CH2:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:EDGE:SOURCE CH2;"
                       ":HORIZONTAL:TRIGGER:POSITION 10"),
              0)
        << last_error();
    ASSERT_EQ(hf_manual_generator("FREQ 10007500; ATTEN 2; VPP 0.3; OUT ON", 0, 5.0e8, 2), 0) << last_error();
    EXPECT_TRUE(shown("ADJUST SG254 REFERENCE LEVEL  - 6.000 MHz"));
    EXPECT_TRUE(shown("PUSH SG254 REF BUTTON IN FOR 6.00 MHz"));
    EXPECT_TRUE(shown("SG254 REF BUTTON IN FOR 6.00 MHz ?"));
    EXPECT_TRUE(shown("SG254 AMPLITUDE IS SET FOR 6.00 DIVISIONS ?"));
    const sim::ManualSineState s = generator(4);
    EXPECT_TRUE(s.reference);
    // 6 divisions of 50 mV: 0.3 V peak to peak, within the +-10 % band.
    EXPECT_NEAR(s.out_vpp / 0.3, 1.0, 0.12);
}

// A check of a frequency set before: the dial has drifted 5 % off; the
// routine shows the bounds and the reading (no call to adjust), the
// operator trims it back, and three good readings in a row end it.
TEST_F(ManualGenerator, ACheckShowsTheBoundsUntilTheOperatorTrimsTheDialBack) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "0.6 V p-p"));
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "105 MHz"));
    manual_gen_state().measured_channel = 1;
    // An operator who does not trim it would keep the check going: the
    // interrupt key then ends it and the test fails.
    interrupt_after("SG253 FREQUENCY IS NOW", 100);
    ASSERT_EQ(check_frequency(1, 100e6, 0.03, 1, 3), 0) << last_error();
    EXPECT_TRUE(shown("SET SG253 FREQUENCY FOR <100.000> MHz MIN=97.000 MAX=103.000"));
    EXPECT_FALSE(shown("ADJUST the SG253 GENERATOR FREQUENCY"));
    EXPECT_NEAR(generator(3).out_hz / 100e6, 1.0, 0.03);
}

// A careless operator sets the dial several per cent off every time: the
// routine keeps asking (there is no time-out) until the interrupt key.
TEST_F(ManualGenerator, ACarelessOperatorNeverGetsThereAndTheInterruptKeyEndsIt) {
    build("[operator]\nbehaviour = \"careless\"\n");
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    interrupt_after("ADJUST the SG253 GENERATOR FREQUENCY", 8, "FREQUENCY IS NOW");
    EXPECT_THROW(set_frequency(1, 50e6, 0.02, 1, 3), plat::Break);
    plat::break_clear();
    EXPECT_GE(seen_, 8);
    EXPECT_FALSE(shown("SG253 FREQUENCY SET TO"));
    EXPECT_GT(std::fabs(generator(3).out_hz / 50e6 - 1), 0.02);
}

// An operator who does not touch the generator: it stays where it was
// left, the routine asks and asks.
TEST_F(ManualGenerator, AnIdleOperatorIsAskedUntilTheInterruptKey) {
    build("[operator]\nbehaviour = \"idle\"\n");
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    const double left_at = generator(3).dial_hz;
    interrupt_after("ADJUST the SG253 GENERATOR FREQUENCY", 200);
    EXPECT_THROW(set_frequency(1, 50e6, 0.02, 1, 3), plat::Break);
    plat::break_clear();
    EXPECT_EQ(generator(3).dial_hz, left_at);
    EXPECT_FALSE(shown("SG253 FREQUENCY SET TO"));
}

// No cable to the DUT: it never triggers, and the routine says what it
// expects where until the interrupt key.
TEST_F(ManualGenerator, AnUntriggeredDutKeepsTheOperatorAskedToCheckTheCables) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:MODE NORMAL"), 0) << last_error();
    interrupt_after("DUT NOT TRIGGERED, CHECK CABLES, GENERATOR AMPLITUDE", 50);
    EXPECT_THROW(wait_triggered(1, 1e6), plat::Break);
    plat::break_clear();
    EXPECT_TRUE(shown("EXPECT 1.00 MHz SIGNAL from SG253 on DUT CHANNEL(S) 1"));
}

TEST(ManualGeneratorParts, KeywordValuesAndGeneratorChoice) {
    EXPECT_EQ(keyword_value("FREQ", "FREQ 1.0e6; ATTEN 2; VPP 1.0; OUT ON"), 1.0e6);
    EXPECT_EQ(keyword_value("VPP", "FREQ 1.0e6; ATTEN 2; VPP 1.0; OUT ON"), 1.0);
    EXPECT_EQ(keyword_value("FREQ", "freq 2e8"), 2e8);
    EXPECT_FALSE(keyword_value("FREQ", "TABLE ON; OUT OFF"));
    EXPECT_FALSE(keyword_value("FREQ", "FREQ_SPEC 1E6 HIGH"));
    EXPECT_FALSE(keyword_value("FREQ", "FREQ ;VPP 1"));
    EXPECT_EQ(manual_generator_for(244999999), 1);
    EXPECT_EQ(manual_generator_for(245000000), 2);
}

}  // namespace
