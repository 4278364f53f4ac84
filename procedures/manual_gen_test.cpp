// The manual-generator frequency loops against a scripted DUT: which
// readings count toward the good readings in a row.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <set>
#include <string>

#include "procedures/manual_gen.h"
#include "sim/bench/operator.h"
#include "testlib/dut_double.h"
#include "testlib/dut_helpers.h"

namespace {

using namespace testlib_test;

constexpr double kUnable = -1;  // a reading the DUT cannot make (event 2202)

class ManualGenLoop : public DutBench {
protected:
    void SetUp() override {
        open_channel();
        channel_path_reset();
        manual_gen_state() = ManualGenState{};
        dut.respond = [this](std::string_view m, std::string& r) {
            if (m == "TRIGGER:STATE?") {
                r = "TRIGGER\n";
                return true;
            }
            if (m.rfind("MEASUREMENT:IMMED:TYPE ", 0) == 0) {
                rms = m.substr(23) == "RMS";
                return false;
            }
            if (m != "MEASUREMENT:IMMED:VALUE?") return false;
            // What the operator has been shown up to this reading.
            for (const std::string& row : sim::Operator::read_screen())
                if (!row.empty()) shown.insert(row);
            if (rms) {
                const double v = levels.empty() ? 0 : levels.front();
                if (!levels.empty()) levels.pop_front();
                char b[32];
                std::snprintf(b, sizeof b, "%.6E\n", v);
                r = b;
                return true;
            }
            ++readings;
            // Past the script the generator has drifted far off.
            const double v = script.empty() ? 50e6 : script.front();
            if (!script.empty()) script.pop_front();
            if (v == kUnable) {
                r = "9.9E37\n";
                dut.queue_event(2202, "Unable to measure");
            } else {
                char b[32];
                std::snprintf(b, sizeof b, "%.6E\n", v);
                r = b;
            }
            return true;
        };
    }
    bool was_shown(const std::string& text) const {
        for (const std::string& row : shown)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
    static bool on_screen(const std::string& text) {
        for (const std::string& row : sim::Operator::read_screen())
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
    std::deque<double> script;   // frequency readings
    std::deque<double> levels;   // rms readings
    bool rms = false;            // the measurement asked for
    int readings = 0;
    std::set<std::string> shown;
};

// A reading the DUT could not make is no good reading: the count of good
// readings in a row starts again after it, in both loops.
TEST_F(ManualGenLoop, AnUnmeasurableReadingBreaksTheRunOfGoodReadings) {
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "check_frequency" : "set_frequency");
        script = {100e6, 100.5e6, kUnable, 100e6, 99.8e6, 100.1e6};
        readings = 0;
        clear_error();
        const int16_t r = check ? check_frequency(1, 100e6, 0.02, 1, 3) : set_frequency(1, 100e6, 0.02, 1, 3);
        ASSERT_EQ(r, 0) << last_error();
        EXPECT_EQ(readings, 6);
        EXPECT_TRUE(script.empty());
        EXPECT_TRUE(was_shown("UNABLE to MEASURE SG253 FREQUENCY"));
    }
}

// A reading out of tolerance breaks the run too; three good ones end it.
TEST_F(ManualGenLoop, ABadReadingStartsTheCountAgain) {
    script = {100e6, 100e6, 103e6, 100e6, 100e6, 100e6};
    ASSERT_EQ(set_frequency(1, 100e6, 0.02, 1, 3), 0) << last_error();
    EXPECT_EQ(readings, 6);
    EXPECT_TRUE(was_shown("ADJUST the SG253 GENERATOR FREQUENCY"));
    EXPECT_TRUE(on_screen("SG253 FREQUENCY SET TO <100.000> MHz MIN=98.000 MAX=102.000 ?"));
}

// A target whose doubled whole number has four digits: the gauge's labels
// still name the target and twice it (within the seven characters a label
// has), not the gauge's own -100 .. +100.
TEST_F(ManualGenLoop, LargeTargetsKeepTheirGaugeLabels) {
    ManualGenState& st = manual_gen_state();
    st.volts_per_div = 0.001;
    st.target = 600;
    const double in_band = 600 * 0.001 / 2.828;  // rms of 600 divisions
    levels = {0.0, 0.0, in_band, in_band, in_band, in_band, in_band};
    script = {100e6, 100e6};
    ASSERT_EQ(set_amplitude(1, 100e6, 0.02, 1), 0) << last_error();
    EXPECT_TRUE(levels.empty());
    bool labels = false;
    for (const std::string& row : shown) {
        EXPECT_EQ(row.find("+100"), std::string::npos) << row;
        labels = labels || (row.find("600") != std::string::npos && row.find("1.2e+03") != std::string::npos);
    }
    EXPECT_TRUE(labels);
}

}  // namespace
