// Manual-generator assistance on the simulated bench: the routines route a
// manual generator to the DUT and guide the simulated operator, who sets
// the generator's dials against the DUT's readings, until the DUT reads
// the target; a careless operator keeps the routine asking.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datalog/datalog.h"
#include "gpib/dutio.h"
#include "platform/brk.h"
#include "platform/clock.h"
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
    // The DUT's reply to a query, as a number.
    static double dut_number(const char* query) {
        std::string reply;
        EXPECT_EQ(read_dut_str(query, &reply), 0) << last_error();
        return std::strtod(reply.c_str(), nullptr);
    }
    // The text stands on the screen now.
    static bool on_screen(const std::string& text) {
        for (const std::string& row : sim::Operator::read_screen())
            if (row.find(text) != std::string::npos) return true;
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
    // Where the star of the adjustment gauge stood each time the operator
    // looked at it with `title` on the screen (the row of "-" holding the
    // one "*").
    void watch_gauge(const std::string& title) {
        bench->bench_operator().add_reader([this, title](const sim::Operator::Screen& s, int) {
            bool with = false;
            for (const std::string& r : s) with = with || r == title;
            if (!with) return;
            for (const std::string& r : s)
                if (r.size() >= 40 && r.find_first_not_of("-*") == std::string::npos && r.find('*') != std::string::npos)
                    gauge_.push_back(static_cast<int>(r.find('*')));
        });
    }
    std::vector<int> gauge_;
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

// The level drifts back to where it stood before the first guidance: the
// gauge shows what it showed then, and the operator, seeing the dial away
// from where the last trim left it, turns it again; both guidances end.
TEST_F(ManualGenerator, ALevelBackWhereItWasIsGuidedAgain) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "100 MHz"));
    manual_gen_state().measured_channel = 1;
    interrupt_after("Adjust the GENERATOR AMPLITUDE until (stars) line up", 300);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "0.72 V p-p"));
        ASSERT_EQ(set_amplitude(1, 100e6, 0.03, 1), 0) << "round " << round << ": " << last_error();
        EXPECT_NEAR(generator(3).out_vpp / 0.6, 1.0, 0.12) << "round " << round;
    }
    EXPECT_FALSE(pressed_);
}

// A level far above the gauge's scale (the DUT's trace clipped at the top
// of its screen): halved once, it is still off the scale and the star
// stands at the end as before; the operator, seeing it still there a
// moment after the turn, turns it down again until the star comes onto the
// gauge, and the guidance ends.
TEST_F(ManualGenerator, ALevelFarOffTheGaugeIsTurnedUntilTheStarComesOnIt) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "100 MHz"));
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "4 V p-p"));
    manual_gen_state().measured_channel = 1;
    watch_gauge("ADJUST SG253 GENERATOR LEVEL - 100.000 MHz");
    // An operator who stops turning keeps the routine asking: the
    // interrupt key then ends it.
    interrupt_after("Adjust the GENERATOR AMPLITUDE until (stars) line up", 3000);
    int16_t r = -1;
    ASSERT_NO_THROW(r = set_amplitude(1, 100e6, 0.03, 1)) << "the operator stopped turning";
    ASSERT_EQ(r, 0) << last_error();
    ASSERT_FALSE(gauge_.empty());
    EXPECT_EQ(gauge_.front(), 60);
    EXPECT_NEAR(generator(3).out_vpp / 0.6, 1.0, 0.12);
}

// A reading screen that stays as it was after a turn is followed again
// only once the DUT has made readings since: half a second of the
// station's time alone (a slow host, the reading from before the turn
// still shown) leaves the dial where the turn put it.
TEST_F(ManualGenerator, AnUnchangedReadingIsFollowedAgainOnlyAfterReadingsSinceTheTurn) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "95 MHz"));
    const sim::Operator::Screen screen = {"ADJUST the SG253 GENERATOR FREQUENCY",
                                          "SET SG253 FREQUENCY FOR <100.000> MHz MIN=97.000 MAX=103.000",
                                          "SG253 FREQUENCY IS NOW  <95.000> MHz"};
    sim::Operator& op = bench->bench_operator();
    op.look_at(screen, -1);
    EXPECT_NEAR(generator(3).dial_hz / 100e6, 1.0, 0.006);  // trimmed by the reading
    plat::sleep_us(600000);
    op.look_at(screen, -1);
    EXPECT_NEAR(generator(3).dial_hz / 100e6, 1.0, 0.006);  // no reading since
    for (int k = 0; k < 3; ++k) ASSERT_EQ(doacquire(30), 0) << last_error();
    op.look_at(screen, -1);
    EXPECT_NEAR(generator(3).dial_hz / (100e6 * 100 / 95), 1.0, 0.01);  // the readings since said the same
}

// The level and frequency already right: the three readings before the
// guidance are in the band, and the routine returns without a gauge or a
// turn of the operator's hands.
TEST_F(ManualGenerator, ALevelAlreadyInTheBandNeedsNoOperator) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(1, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 3);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "100 MHz"));
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "0.6 V p-p"));
    manual_gen_state().measured_channel = 1;
    const size_t acts = bench->bench_operator().log().size();
    const double dial = generator(3).dial_vpp;
    ASSERT_EQ(set_amplitude(1, 100e6, 0.03, 1), 0) << last_error();
    EXPECT_EQ(bench->bench_operator().log().size(), acts);
    EXPECT_EQ(generator(3).dial_vpp, dial);
}

// The target is what the generator can give: at 2 V per division 6
// divisions become 4.0 / 2 for the SG253 and 5.0 / 2 for the SG254, and
// the gauge's labels are the whole numbers of the target and its double.
TEST_F(ManualGenerator, TheTargetIsLimitedToWhatTheGeneratorGives) {
    build();
    // Each guidance is ended once the gauge stood, whatever the operator does.
    bench->bench_operator().add_reader([this](const sim::Operator::Screen& s, int) {
        for (const std::string& r : s)
            if (!pressed_ && r.size() >= 40 && r.find_first_not_of("-*") == std::string::npos &&
                r.find('*') != std::string::npos) {
                pressed_ = true;
                keys().add_ahead(plat::keys::F2);
            }
    });
    struct Case {
        int generator;
        double frequency;
        const char* volts;
        double target;
        const char* labels;  // the gauge's label row
    } cases[] = {
        {1, 100e6, "2.0", 2.0, "0 2 4"},
        {2, 500e6, "2.0", 2.5, "0 2 5"},
        {1, 100e6, "0.1", 6.0, "0 6 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        ASSERT_GT(DutWrite(std::string("CH1:IMPEDANCE MEG;COUPLING DC;VOLTS ") + c.volts +
                           ";:HORIZONTAL:MAIN:SCALE 5.0e-9"),
                  0)
            << last_error();
        ASSERT_EQ(route_manual(c.generator, 1, 0), 0) << last_error();
        // Far below the band: the guidance shows the gauge.
        sim::Twin* g = bench->instrument("Sg", c.generator + 2);
        ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", c.generator == 1 ? "100 MHz" : "500 MHz"));
        ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "0.05 V p-p"));
        rows_.clear();
        manual_gen_state().measured_channel = 1;
        manual_gen_state().volts_per_div = std::strtod(c.volts, nullptr);
        manual_gen_state().target = 6;
        pressed_ = false;
        EXPECT_THROW(set_amplitude(c.generator, c.frequency, 0.03, 1), plat::Break);
        plat::break_clear();
        plat::kbd_enable_break_keys();  // as the restart point does after a break
        EXPECT_EQ(manual_gen_state().target, c.target);
        bool labelled = false;
        for (const std::string& r : rows_) {
            std::istringstream words(r);
            std::string w, joined;
            while (words >> w) joined += (joined.empty() ? "" : " ") + w;
            labelled = labelled || joined == c.labels;
        }
        EXPECT_TRUE(labelled);
    }
}

// The DUT's reading above 700 MHz counts as 0: the SG254 at 800 MHz is
// shown at 0 MHz, outside the bounds, until the interrupt key.
TEST_F(ManualGenerator, AReadingAbove700MHzIsShownAsZero) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9"), 0) << last_error();
    ASSERT_EQ(route_manual(2, 1, 0), 0) << last_error();
    sim::Twin* g = bench->instrument("Sg", 4);
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "FREQUENCY", "800 MHz"));
    ASSERT_TRUE(sim::set_manual_sine_control(*g, "AMPLITUDE", "0.3 V p-p"));
    manual_gen_state().measured_channel = 1;
    interrupt_after("SG254 FREQUENCY IS NOW  <0.000> MHz", 3);
    EXPECT_THROW(check_frequency(2, 800e6, 0.03, 1, 2), plat::Break);
    plat::break_clear();
    EXPECT_TRUE(shown("SET SG254 FREQUENCY FOR <800.000> MHz MIN=776.000 MAX=824.000"));
    EXPECT_TRUE(pressed_);
    EXPECT_FALSE(shown("SG254 FREQUENCY IS NOW  <800"));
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

// Routed through the splitter to two channels, the message names both; an
// idle operator leaves the generator too low to trigger on.
TEST_F(ManualGenerator, AnUntriggeredDutNamesBothRoutedChannels) {
    build("[operator]\nbehaviour = \"idle\"\n");
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:MODE NORMAL;:TRIGGER:MAIN:LEVEL 0.3"),
              0)
        << last_error();
    ASSERT_EQ(route_manual(1, 1, 2), 0) << last_error();
    EXPECT_TRUE(saw("POWER SPLITTER"));
    ASSERT_TRUE(sim::set_manual_sine_control(*bench->instrument("Sg", 3), "AMPLITUDE", "0.005 V p-p"));
    interrupt_after("DUT NOT TRIGGERED, CHECK CABLES, GENERATOR AMPLITUDE", 5);
    EXPECT_THROW(wait_triggered(1, 50e6), plat::Break);
    plat::break_clear();
    EXPECT_TRUE(shown("EXPECT 50.00 MHz SIGNAL from SG253 on DUT CHANNEL(S) 1 and  2"));
}

// pnp_latency's set-up for a 40 ns width: the SG253 routed to CH1, its
// amplitude guided to 7 divisions of 50 mV and its frequency to 12.5 MHz
// within 2 %; the DUT is left on its pulse trigger, running.
TEST_F(ManualGenerator, ThePulseTriggerSetUpGuidesAmplitudeAndFrequency) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC"), 0) << last_error();
    ASSERT_EQ(pnp_manual_setup("ATTEN 2;VPP 1.0,FREQ 1.25e+07"), 0) << last_error();
    EXPECT_TRUE(shown("ADJUST SG253 GENERATOR LEVEL - 12.500 MHz"));
    EXPECT_TRUE(shown("SET SG253 FREQUENCY FOR <12.500> MHz MIN=12.250 MAX=12.750"));
    EXPECT_TRUE(on_screen("PNP LATENCY CALIBRATION"));
    const sim::ManualSineState s = generator(3);
    EXPECT_NEAR(s.out_hz / 12.5e6, 1.0, 0.02);
    EXPECT_NEAR(s.out_vpp / 0.35, 1.0, 0.12);
    std::string reply;
    ASSERT_EQ(read_dut_str("TRIGGER:MAIN:TYPE?", &reply), 0) << last_error();
    EXPECT_EQ(reply, "PULSE");
    EXPECT_NEAR(dut_number("HORIZONTAL:MAIN:SCALE?"), 50e-9, 1e-12);
    EXPECT_EQ(manual_routing().channel, 1);
    EXPECT_EQ(manual_routing().second, 0);
}

// The glitch trigger's set-up: the same guidance within 1 %, and the
// horizontal scale left as it was.
TEST_F(ManualGenerator, TheGlitchSetUpKeepsTheHorizontalScale) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 200e-9"), 0) << last_error();
    ASSERT_EQ(glitch_manual_setup("FREQ 6.25e+06;ATTEN 2;VPP 1.0;OUT ON"), 0) << last_error();
    EXPECT_TRUE(shown("SET SG253 FREQUENCY FOR <6.250> MHz MIN=6.188 MAX=6.312"));
    EXPECT_TRUE(on_screen("PERFORMING GLITCH TRIGGER CALIBRATION"));
    EXPECT_NEAR(generator(3).out_hz / 6.25e6, 1.0, 0.01);
    EXPECT_NEAR(dut_number("HORIZONTAL:MAIN:SCALE?"), 200e-9, 1e-12);
    // A command without a frequency (the generator switched off) does nothing.
    rows_.clear();
    EXPECT_EQ(glitch_manual_setup("OUT OFF"), 0);
    EXPECT_TRUE(rows_.empty() || !shown("SET SG253 FREQUENCY FOR"));
}

// The trigger-position set-up at 501 MHz: it measures the channel the DUT
// triggers on, routes the SG254 there since the SG253 was routed last,
// guides it within 5 % at 1 ns per division, and gives the DUT back its
// horizontal scale with averaging on.
TEST_F(ManualGenerator, TheTriggerPositionSetUpFollowsTheTriggerSource) {
    build();
    ASSERT_GT(DutWrite("CH2:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:EDGE:SOURCE CH2;"
                       ":HORIZONTAL:MAIN:SCALE 2e-6"),
              0)
        << last_error();
    ASSERT_EQ(route_manual(1, 2, 0), 0) << last_error();
    interrupt_after("SG254 FREQUENCY", 200);  // a guidance that never ends fails the test
    ASSERT_EQ(trigpos_manual_setup("FREQ 5.010000e+08; ATTEN 2; VPP 1.0; OUT ON"), 0) << last_error();
    EXPECT_EQ(manual_gen_state().measured_channel, 2);
    EXPECT_EQ(manual_routing().generator, 4);
    EXPECT_EQ(manual_routing().channel, 2);
    EXPECT_TRUE(saw("CONNECT SG254"));
    EXPECT_TRUE(shown("SET SG254 FREQUENCY FOR <501.000> MHz MIN=475.950 MAX=526.050"));
    EXPECT_TRUE(on_screen("PERFORMING TRIGGER POSITION CALIBRATION"));
    EXPECT_NEAR(generator(4).out_hz / 501e6, 1.0, 0.05);
    // 7 divisions of 100 mV as the DUT reads them: at 501 MHz the path and
    // the DUT's own response take more from the generator.
    EXPECT_TRUE(shown("ADJUST SG254 GENERATOR LEVEL - 501.000 MHz"));
    EXPECT_GT(generator(4).out_vpp, 0.7);
    EXPECT_NEAR(dut_number("HORIZONTAL:MAIN:SCALE?"), 2e-6, 1e-9);
    std::string reply;
    ASSERT_EQ(read_dut_str("ACQUIRE:MODE?", &reply), 0) << last_error();
    EXPECT_EQ(reply, "AVERAGE");
}

// The threshold tuning of pnp_latency with nothing on CH1: no trigger
// ever, the largest rate stays 8 and the gauge at 0, and the operator is
// asked until the interrupt key.
TEST_F(ManualGenerator, ThePulseTriggerTuningWithoutTriggersKeepsTheGaugeAtZero) {
    build();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:MODE NORMAL;TYPE PULSE;"
                       ":ACQUIRE:STOPAFTER RUNSTOP;STATE RUN"),
              0)
        << last_error();
    const std::string title = "ADJUST FREQUENCY UNTIL TRIGGER INDICATOR TOGGLES BETWEEN READY and TRIG'D";
    watch_gauge(title);
    interrupt_after(title, 10);
    double w = 0;
    EXPECT_THROW(pnp_adjust_frequency(&w), plat::Break);
    plat::break_clear();
    EXPECT_TRUE(shown("CORRECT FREQUENCY is INDICATED WHEN |*|'s LINE UP"));
    EXPECT_FALSE(shown("FREQUENCY OK, HANDS OFF SG253"));
    ASSERT_FALSE(gauge_.empty());
    EXPECT_EQ(std::set<int>(gauge_.begin(), gauge_.end()), std::set<int>{0});
}

// A steady trigger rate of about two a second (a 2 Hz square on CH1, edge
// trigger): each mean of five rates is within 0.1 and 0.8 of the largest
// (8), the gauge stands at its centre, and eight such readings end the
// tuning. The square has no period to measure at 100 ns per division: the
// routine says so instead of giving a width.
TEST_F(ManualGenerator, EightSteadyRatesEndTheTuningAndASignalWithoutAPeriodIsRefused) {
    build();
    static const char* const lengths[] = {"500", "1000", "2000", "5000", nullptr};
    set_record_lengths(lengths);
    ASSERT_EQ(Route("CLOSE FG_OUT:CH1"), 0) << last_error();
    ASSERT_EQ(Fg("RESET;OFFSET 0;FUNC SQUARE;FREQ 2;VPP 0.3", 1), 0) << last_error();
    ASSERT_GT(DutWrite("CH1:VOLTS 0.05;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:EDGE:SOURCE CH1;"
                       ":TRIGGER:MAIN:MODE NORMAL;:TRIGGER:MAIN:LEVEL 0;:ACQUIRE:STOPAFTER RUNSTOP;STATE RUN"),
              0)
        << last_error();
    // A routine that never counted eight good readings would keep asking.
    interrupt_after("ADJUST FREQUENCY UNTIL TRIGGER INDICATOR TOGGLES BETWEEN READY and TRIG'D", 400);
    clear_error();
    double w = 0;
    EXPECT_EQ(pnp_adjust_frequency(&w), -1);
    EXPECT_FALSE(pressed_);
    // The title of the last round stands while the frequency is measured.
    EXPECT_TRUE(on_screen("FREQUENCY OK, HANDS OFF SG253"));
    EXPECT_TRUE(on_screen("NOW MEASURING SG253 FREQUENCY"));
    EXPECT_NE(last_error().find("NO SG253 FREQUENCY READING"), std::string::npos) << last_error();
    EXPECT_EQ(w, 0);
}

TEST(ManualGeneratorParts, KeywordValuesAndGeneratorChoice) {
    EXPECT_EQ(keyword_value("FREQ", "FREQ 1.0e6; ATTEN 2; VPP 1.0; OUT ON"), 1.0e6);
    EXPECT_EQ(keyword_value("VPP", "FREQ 1.0e6; ATTEN 2; VPP 1.0; OUT ON"), 1.0);
    EXPECT_EQ(keyword_value("FREQ", "freq 2e8"), 2e8);
    EXPECT_FALSE(keyword_value("FREQ", "TABLE ON; OUT OFF"));
    EXPECT_FALSE(keyword_value("FREQ", "FREQ_SPEC 1E6 HIGH"));
    EXPECT_FALSE(keyword_value("FREQ", "FREQ ;VPP 1"));
    EXPECT_FALSE(keyword_value("FREQ", "SETFREQ 5"));
    // pnp_latency's generator setting has the frequency after a comma.
    EXPECT_EQ(keyword_value("FREQ", "ATTEN 2;VPP 1.0,FREQ 1.25e+07"), 1.25e7);
    EXPECT_EQ(keyword_value("VPP", "ATTEN 2;VPP 1.0,FREQ 1.25e+07"), 1.0);
    EXPECT_EQ(manual_generator_for(244999999), 1);
    EXPECT_EQ(manual_generator_for(245000000), 2);
}

}  // namespace
