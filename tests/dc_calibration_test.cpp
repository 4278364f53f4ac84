// The DC calibration on simulated units, with the shipped station files:
// the calibrated voltage reference, the self-calibration that folds it into
// the channels, the LF trim, and the DC checks that judge the result. A unit
// whose calibration is off fails the checks its faults explain; after the
// calibration every sound unit passes them; a unit that cannot be adjusted
// ends in the procedure's message, never in a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/brk.h"
#include "platform/wkit.h"
#include "procedures/lf_cal.h"
#include "procedures/procedures.h"
#include "sim/vdx540/nv_map.h"
#include "tests/station_unit.h"

namespace {

using V = std::vector<std::string>;

bool has(const V& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

class DcCalibration : public mosk_test::StationUnit {
protected:
    // The CAL sequence's adjustments, in its order.
    void calibrate() {
        ASSERT_EQ(run("warm", cold_start), 0) << run_error();
        ASSERT_EQ(run("cvr", cvr_calibration), 0) << run_error();
        ASSERT_EQ(run("selfcal", spc), 0) << run_error();
        ASSERT_EQ(run("lfcal", lf_cal), 0) << run_error();
    }
    // The DC checks, in the CAL sequence's order; the failed steps of each.
    struct Checks {
        V balance, gain, offset;
        bool all_passed() const { return balance.empty() && gain.empty() && offset.empty(); }
    };
    Checks check() {
        Checks c;
        run("dcbal", dc_balances);
        c.balance = failed("dcbal");
        run("dcgain", dc_gains);
        c.gain = failed("dcgain");
        run("offset", offset_accuracy);
        c.offset = failed("offset");
        failed_lines_.clear();
        for (const std::string& line : steps())
            if (line.rfind("F;", 0) == 0) failed_lines_ += line + "\n";
        forget_steps();
        return c;
    }
    // The front-corner error of each channel as its LF trim stands.
    std::array<double, 4> corners() {
        std::array<double, 4> m{};
        g_test_name = "lfcal";
        EXPECT_EQ(reset_all(), 0) << last_error();
        EXPECT_EQ(CntlBegin("lfcal"), 0) << last_error();
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lf_corner_as_is("CH" + std::to_string(c + 1), &m[static_cast<size_t>(c)]), 0) << last_error();
        cntl_free();
        free_test_memory();
        return m;
    }
    // The reference gain stored for range r (1 X100, 2 X10, 3 X1).
    double stored_gain(int r) { return dut().nvram().get(sim::NvType::Float, sim::nvmap::kCvrGains + 4 * r); }

    std::string failed_lines_;  // of the last check()
};

struct UnitCase {
    const char* name;
    std::string bench;
};

class EachUnit : public DcCalibration, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(EachUnit, CalibrationMakesTheDcChecksPass) {
    const UnitCase& u = GetParam();
    build("[unit]\n" + u.bench + "nvram = \"fresh\"\n");
    const std::string preset = dut().unit().preset;

    const Checks before = check();
    const std::array<double, 4> corner_before = corners();
    if (preset == "detuned") {
        // Its self-calibration was made with reference gains 3-4 % off: every
        // gain step and every offset step fails; the balance, which the
        // self-calibration measures with the input grounded, does not.
        EXPECT_EQ(before.gain.size(), 28u);
        EXPECT_EQ(before.offset.size(), 8u);
        EXPECT_TRUE(before.balance.empty()) << before.balance.front();
        for (double m : corner_before) EXPECT_GT(std::fabs(m), 0.5);
    } else if (preset == "default") {
        // Straight off the line: no self-calibration data, so the raw balance
        // (0.3, -0.25 and -0.3 div on CH1, CH2, CH4) and the raw gains (CH3
        // +2.1 % in the X1 band) show; its LF trims sit at mid-range.
        for (const char* s : {"CH1 balance 5 mV/div, 50 ohm", "CH2 balance 5 mV/div, 50 ohm",
                              "CH4 balance 5 mV/div, 1 Mohm"})
            EXPECT_TRUE(has(before.balance, s)) << s;
        EXPECT_TRUE(has(before.gain, "CH3 gain 1 V/div"));
        for (double m : corner_before) EXPECT_GT(std::fabs(m), 0.5);
    }

    calibrate();
    // Each range's gain is the unit's own, not a nominal one.
    for (int r = 1; r <= 3; ++r) {
        const char* name[] = {"", "cvr_gain_error_x100", "cvr_gain_error_x10", "cvr_gain_error_x1"};
        const double truth = std::pow(10.0, r - 3) * (1 + dut().unit().truth.get(name[r], 0));
        EXPECT_NEAR(stored_gain(r) / truth, 1.0, 2e-3) << name[r];
    }
    // The search starts (800, 3300) lie outside the matches with margin.
    EXPECT_GT(value("cvr", "CVR DAC X1 +0.2 V"), 2900);
    EXPECT_LT(value("cvr", "CVR DAC X1 -0.2 V"), 1200);

    const Checks after = check();
    EXPECT_TRUE(after.all_passed()) << failed_lines_;
    // The front corner within one level (0.2 % of 500) on every channel.
    for (double m : corners()) EXPECT_LE(std::fabs(m), 0.2);
    // Both calibrations of the vertical group passed: the sequence's end
    // marks it complete.
    ASSERT_EQ(cal_end(), 0) << last_error();
    EXPECT_EQ(dut().nvram().get(sim::NvType::Long, 4100), 548);
    // The unit refused nothing the station sent.
    const int refused = first_screen_with("Spurious SRQ");
    EXPECT_LT(refused, 0) << screens()[static_cast<size_t>(std::max(refused, 0))];
}

std::vector<UnitCase> units() {
    std::vector<UnitCase> u = {{"Default", "preset = \"default\"\n"}, {"Detuned", "preset = \"detuned\"\n"}};
    for (int seed = 1; seed <= 20; ++seed)
        u.push_back({"", "preset = \"random\"\nseed = " + std::to_string(seed * 7919) + "\n"});
    return u;
}

INSTANTIATE_TEST_SUITE_P(Units, EachUnit, ::testing::ValuesIn(units()),
                         [](const ::testing::TestParamInfo<UnitCase>& i) {
                             return *i.param.name ? std::string(i.param.name)
                                                  : "Random" + std::to_string(i.index - 1);
                         });

// Units that cannot be adjusted end in the procedure's message or a failed
// step, never in a pass.
TEST_F(DcCalibration, AGainBeyondTheTrimRangeFailsTheSelfCalibrationAndTheGainCheck) {
    build("[unit]\npreset = \"gain_fault\"\nfault_channel = 2\nnvram = \"fresh\"\n");
    EXPECT_EQ(run("cvr", cvr_calibration), 0) << run_error();
    EXPECT_EQ(run("selfcal", spc), -1);
    EXPECT_EQ(failed("selfcal"), V{"signal path compensation"});
    // The unit notes the channel it could not correct in its error log,
    // which ends the test too.
    EXPECT_EQ(run_error().rfind("TEST_ERROR ->(selfcal) FAILED ERRLOG CHECK,", 0), 0u) << run_error();
    const auto log = dut().error_log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& e) {
        return e.find("Signal path compensation FAILED on CH2") != std::string::npos;
    }));
    run("dcgain", dc_gains);
    // CH2's 15 % stays in every gain state; the others are calibrated.
    const V f = failed("dcgain");
    EXPECT_EQ(f.size(), 7u);
    for (const std::string& s : f) EXPECT_EQ(s.substr(0, 4), "CH2 ") << s;
}

TEST_F(DcCalibration, ADeadChannelEndsEachProcedureInItsMessage) {
    build("[unit]\npreset = \"dead_channel\"\nnvram = \"fresh\"\n");
    EXPECT_EQ(run("cvr", cvr_calibration), -1);
    EXPECT_EQ(run_error(), "TEST_ERROR ->(cvr) DC VOLTAGE FAILURE IN CVR CAL");
    // Nothing measured is stored: the default gains stand.
    EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(1)), 0.01f);
    EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(3)), 1.0f);
    EXPECT_EQ(run("lfcal", lf_cal), -1);
    EXPECT_EQ(run_error(), "TEST_ERROR ->(lfcal) NO SIGNAL STEP IN THE RECORD, CHECK THE PULSE GENERATOR");
    run("dcgain", dc_gains);
    for (const char* s : {"CH1 gain 2 mV/div", "CH1 gain 1 V/div", "CH1 gain 100 mV/div, 50 ohm"}) {
        EXPECT_TRUE(has(failed("dcgain"), s)) << s;
        EXPECT_NEAR(value("dcgain", s), -100, 1) << s;
    }
}

TEST_F(DcCalibration, AnLfTrimOutOfReachPinsTheSearchAndFailsTheStep) {
    build("[unit]\npreset = \"lf_fault\"\nnvram = \"fresh\"\n");
    EXPECT_EQ(run("lfcal", lf_cal), -1);
    EXPECT_EQ(run_error(), "TEST FAILED 1 STEPS , lfcal");
    EXPECT_EQ(failed("lfcal"), V{"CH1 LF compensation"});
    EXPECT_GT(value("lfcal", "CH1 LF compensation"), 0.5);
    // The bisection ran down to its end, and that value is written and logged.
    EXPECT_TRUE(has(steps("lfcal"), "P;4300;2;;;;;;offset 0;;"));
    EXPECT_EQ(dut().nvram().get(sim::NvType::Word, sim::nvmap::kLfDacs), 2);
}

// A protected NV RAM takes the writes without a word: the calibration does
// not report a pass the unit never stored.
TEST_F(DcCalibration, ReferenceGainsThatDoNotReachTheNvRamFailTheCalibration) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n");
    const double before = stored_gain(3);
    dut().set_nvram_switch(true);
    EXPECT_EQ(run("cvr", cvr_calibration), -1);
    EXPECT_EQ(run_error(), "TEST_ERROR ->(cvr) CVR GAINS NOT STORED IN THE DUT, CHECK THE NV RAM SWITCH");
    EXPECT_EQ(stored_gain(3), before);
    const auto log = dut().error_log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& e) { return e.find("NV RAM write protected") != std::string::npos; }));
}

// The sequence's start asks for the switch when the unit comes protected.
TEST_F(DcCalibration, AProtectedUnitIsUnprotectedForTheCalibration) {
    build("[unit]\npreset = \"nvram_protected\"\nnvram = \"fresh\"\n");
    EXPECT_TRUE(saw("CHANGE NV RAM Switch to UNPROTECTED Mode, before continuing."));
    EXPECT_FALSE(dut().nvram_protected());
    EXPECT_EQ(run("cvr", cvr_calibration), 0) << run_error();
}

// The reference's control data: every message of a search or a step that
// cannot run. The detuned unit's reference gains are off, so the defaults
// written at the start are seen to stand.
struct MessageCase {
    const char* what;
    mosk_test::ControlEdits edits;
    const char* error;
    bool defaults_written;
};

class ReferenceMessage : public DcCalibration, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ReferenceMessage, EndsTheCalibrationWithoutItsGains) {
    const MessageCase& c = GetParam();
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n", "CAL", c.edits);
    const double stored = stored_gain(1);
    EXPECT_EQ(run("cvr", cvr_calibration), -1);
    EXPECT_EQ(run_error(), c.error);
    if (c.defaults_written) {
        EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(1)), 0.01f);
        EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(2)), 0.1f);
        EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(3)), 1.0f);
    } else {
        EXPECT_EQ(stored_gain(1), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cvr, ReferenceMessage,
    ::testing::Values(
        MessageCase{"UnknownAcquisitionMode", {{"ACQMODE ( \"HI_RES\" )", "ACQMODE ( \"HIRES\" )"}},
                    "TEST ERROR->cvr_cal UNKNOWN ACQMODE STRING.", false},
        MessageCase{"AStepWithoutARange", {{"NAME \"CVR gain X1 range\"", "NAME \"CVR gain X1range\""}},
                    "TEST_ERROR ->(cvr) NO X1,X10,X100 IN CONTROL FILE", true},
        // From 3000 the first X100 step runs off the 12-bit DAC.
        MessageCase{"X100SearchFrom3000",
                    {{"VARIABLE = DAC_START_HIGH ( VALUE 3300 )\n        VARIABLE = DAC_VOLT_RANGE ( VALUE 0.002",
                      "VARIABLE = DAC_START_HIGH ( VALUE 3000 )\n        VARIABLE = DAC_VOLT_RANGE ( VALUE 0.002"}},
                    "TEST_ERROR ->(setcvrdactomatch) CVR DAC MATCH FAILED", true},
        MessageCase{"ARangeNeverMeasured",
                    {{"SECTIONS ( \"X1\" \"X10\" \"X100\" \"X1_DAC\" )", "SECTIONS ( \"X1\" \"X10\" )"}},
                    "TEST_ERROR ->(cvr) CVR CAL HAS FAILED TO COMPLETE", true}),
    [](const ::testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.what); });

}  // namespace

namespace {

// What the shipped control file must keep, so that an edit of it does not
// bring back the faults the calibration once had.
class ShippedDcBlocks : public mosk_test::Scenario {
protected:
    void SetUp() override {
        station_files();
        open_console();
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.dut_name = "VDX540";
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
    }
    void TearDown() override {
        init_cntlfile();
        cntl_setup();
        cntl_free();
    }
    // Every step of a section of a test, with `read` called on each.
    void each_step(const std::string& test, const std::string& section, const std::function<void(StepRecord&)>& read) {
        ASSERT_EQ(CntlUtil(test), 0) << last_error();
        StepRecord s;
        ASSERT_NE(CntlFirstUtil(section, &s), nullptr) << test << "/" << section << ": " << last_error();
        do {
            read(s);
        } while (CntlNextStep(&s));
    }
    static double number(const char* name) {
        VariableRecord v;
        EXPECT_EQ(CntlVar(name, &v, SCOPE_STEP), 0) << last_error();
        return v.value;
    }
    static std::vector<std::string> texts(const char* name) {
        TextList t = nullptr;
        std::vector<std::string> out;
        if (CntlMText(name, &t, SCOPE_STEP) < 0) return out;
        for (; t && *t; ++t) out.emplace_back(*t);
        return out;
    }
};

// The reference's searches start just outside where the matches lie (about
// 3072 and 1024 on every range): from 3000 the X100 search runs off the
// 12-bit DAC, and 1000 is too close to the lowest match.
TEST_F(ShippedDcBlocks, ReferenceSearchesStartOutsideTheMatches) {
    for (const char* section : {"X1", "X10", "X100"}) {
        each_step("cvr", section, [&](StepRecord&) {
            EXPECT_GE(number("DAC_START_HIGH"), 3250) << section;
            EXPECT_LE(number("DAC_START_HIGH"), 3500) << section;
            EXPECT_LE(number("DAC_START_LOW"), 850) << section;
            EXPECT_GE(number("DAC_START_LOW"), 600) << section;
        });
    }
}

// The reference reaches the channels only through a self-calibration after
// it, and the LF trim needs the base the self-calibration sets.
TEST_F(ShippedDcBlocks, CalibrationRunsTheReferenceBeforeTheSelfCalibration) {
    TextList tests = nullptr, funcs = nullptr;
    const int16_t n = get_test("CAL", &tests, &funcs);
    ASSERT_GT(n, 0) << last_error();
    std::vector<std::string> order(funcs, funcs + n);
    auto at = [&](const char* f) {
        const auto it = std::find(order.begin(), order.end(), f);
        EXPECT_NE(it, order.end()) << f << " is not in CAL";
        return it - order.begin();
    };
    EXPECT_LT(at("cold_start"), at("cvr_calibration"));
    EXPECT_LT(at("cvr_calibration"), at("spc"));
    EXPECT_LT(at("spc"), at("lf_cal"));
    EXPECT_EQ(std::count(order.begin(), order.end(), "spc"), 1);
    for (const char* check : {"dc_balances", "dc_gains", "offset_accuracy"}) EXPECT_GT(at(check), at("lf_cal")) << check;
}

// Only the first "CH?" of a shift set-up becomes the channel's: the second
// command must be relative to it, or it is a bad header and the shift step
// compares DC with DC.
TEST_F(ShippedDcBlocks, ShiftSetUpsNameTheChannelOnce) {
    int steps = 0;
    each_step("dcbal", "SHIFT", [&](StepRecord&) {
        ++steps;
        const auto one = texts("SETUP1"), two = texts("SETUP2");
        ASSERT_EQ(one.size(), 1u);
        ASSERT_EQ(two.size(), 1u);
        for (const std::string& s : {one[0], two[0]}) {
            EXPECT_EQ(s.find("CH?"), 0u) << s;
            EXPECT_EQ(s.find("CH?", 1), std::string::npos) << s;
        }
        EXPECT_NE(two[0].find(";COUPLING GND"), std::string::npos) << two[0];
        EXPECT_NE(one[0].find(";COUPLING DC"), std::string::npos) << one[0];
    });
    EXPECT_GT(steps, 0);
}

// Every gain state of a channel -- the bands X100 (below 5 mV/div), X10
// (below 50 mV/div) and X1 behind no, the 10x (from 100 mV/div) and the
// 100x attenuator (from 1 V/div) -- has a gain step, so a wrong reference
// range cannot go unseen.
TEST_F(ShippedDcBlocks, GainStepsCoverEveryAttenuatorBand) {
    std::set<int> states;
    each_step("dcgain", "GAIN", [&](StepRecord&) {
        const auto vars = texts("VARS");
        ASSERT_EQ(vars.size(), 4u);
        const double v = std::atof(vars[0].c_str());
        states.insert(v < 0.004995 ? 0 : v < 0.04995 ? 1 : v < 0.0995 ? 2 : v < 0.9995 ? 3 : 4);
    });
    EXPECT_EQ(states, (std::set<int>{0, 1, 2, 3, 4}));
}

}  // namespace

namespace {

// The shift step compares the trace in DC with the trace in GND coupling:
// the set-up as shipped puts the channel in GND; with the channel's header
// written twice, the unit refuses the second command and the step would
// compare DC with DC.
TEST_F(DcCalibration, TheShiftStepGroundsTheInput) {
    build("[unit]\npreset = \"default\"\nnvram = \"fresh\"\n", "CAL", {{"SECTIONS ( \"BAL\" \"SHIFT\" )", "SECTIONS ( \"SHIFT\" )"}});
    EXPECT_EQ(run("dcbal", dc_balances), 0) << run_error();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dut().front(c).set.coupling, sim::ChannelSettings::Gnd) << c;
    EXPECT_FALSE(saw("Spurious SRQ"));
}

TEST_F(DcCalibration, AShiftSetUpThatNamesTheChannelTwiceIsRefused) {
    build("[unit]\npreset = \"default\"\nnvram = \"fresh\"\n", "CAL",
          {{"SECTIONS ( \"BAL\" \"SHIFT\" )", "SECTIONS ( \"SHIFT\" )"},
           {"SETUP2 ( \"CH?:VOLTS 1.0;COUPLING GND\" )", "SETUP2 ( \"CH?:VOLTS 1.0;CH?:COUPLING GND\" )"}});
    run("dcbal", dc_balances);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dut().front(c).set.coupling, sim::ChannelSettings::Dc) << c;
    EXPECT_TRUE(saw("Undefined header - CH?:COUPLING"));
}

}  // namespace

namespace {

// With TMODE M the operator sets the instruments: the reference calibration
// checks the applied voltage with the unit's own mean first, and warns.
class ManualReference : public DcCalibration {
protected:
    void SetUp() override { env("TMODE", "M"); }
};

// What the message window shows while the station waits on the unit.
std::vector<std::string> g_shown;
void note_message() {
    for (int r = 0; r < 11; ++r) {
        std::string line = plat::wk::text_at(8 + r, 1, 78);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty() && (g_shown.empty() || g_shown.back() != line)) g_shown.push_back(line);
    }
}

TEST_F(ManualReference, ChecksTheSupplyAndRunsTheSignalPathCompensationFirst) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n");
    g_shown.clear();
    plat::set_break_poll(note_message);
    const int16_t rc = run("cvr", cvr_calibration);
    plat::set_break_poll(nullptr);
    EXPECT_EQ(rc, 0) << run_error();
    auto shown = [](const std::string& text) {
        return std::any_of(g_shown.begin(), g_shown.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shown("DUT is doing SIGNAL PATH COMPENSATION. Test will CONTINUE when done."));
    EXPECT_TRUE(shown("PERFORMING VOLTAGE REFERENCE CALIBRATION"));
    EXPECT_FALSE(saw("The applied voltage is out of band."));
}

// No voltage reaches the channel: the operator is told twice, the
// calibration goes on with what is there, matches the reference to nothing
// and fails its steps; the defaults stay.
TEST_F(ManualReference, AVoltageOutOfBandIsPointedOutTwice) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n[instruments.Rt1]\nstuck_open = [101]\n");
    EXPECT_EQ(run("cvr", cvr_calibration), -1);
    EXPECT_TRUE(saw("The applied voltage is out of band."));
    EXPECT_TRUE(saw("The applied voltage is still out of band."));
    EXPECT_EQ(run_error(), "TEST FAILED 5 STEPS , cvr");
    EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(3)), 1.0f);
}

// A step outside its limits shows its name and the control file's advice;
// the measured gains are not stored.
TEST_F(ManualReference, AFailedStepIsShownWithTheAdvice) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n", "CAL",
          {{"SPECTYPE = CAL ( UNITS \"V/V\" TOLERANCE 0.02, 0.02, 1.0 )",
            "SPECTYPE = CAL ( UNITS \"V/V\" ABSOLUTE 1.5, 2.0 )"}});
    EXPECT_EQ(run("cvr", cvr_calibration), -1);
    EXPECT_EQ(run_error(), "TEST FAILED 1 STEPS , cvr");
    EXPECT_EQ(failed("cvr"), V{"CVR gain X1 range"});
    EXPECT_TRUE(saw("CAL FAILED -> CVR gain X1 range"));
    EXPECT_TRUE(saw("The voltage reference did not converge."));
    // Once, for the one step that failed.
    EXPECT_EQ(std::count_if(screens().begin(), screens().end(),
                            [](const std::string& sc) { return sc.find("CAL FAILED ->") != std::string::npos; }),
              1);
    for (int r = 1; r <= 3; ++r) EXPECT_FLOAT_EQ(static_cast<float>(stored_gain(r)), std::pow(10.0f, r - 3)) << r;
}

}  // namespace
