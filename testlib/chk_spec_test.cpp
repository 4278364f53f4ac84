#include "testlib/chk_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testlib/testlib_fixture.h"

namespace {

using namespace testlib_test;

class Steps : public Station {
protected:
    StepRecord step;
    AdvSpec adv;
    StepResult* r = nullptr;
    void SetUp() override {
        r = result_reset();
        r->step = &step;
        step.step_number = 7;
        step.step_name = "gain";
        step.units = "V";
        step.absolute[0] = 1.0;
        step.absolute[1] = 2.0;
        r->value_digits = 3;
        r->limit_digits = 2;
        r->description = "gain";
    }
    // Evaluates one value under a kind; the logged line.
    std::string judge(int16_t cmp, double value) {
        r->cmp_def = cmp;
        r->value = value;
        log.calls.clear();
        EXPECT_EQ(checkspec(r), 0) << last_error();
        const auto d = log.of("Logd"), c = log.of("Logc");
        EXPECT_EQ(d.size() + c.size(), 1u);
        return d.empty() ? (c.empty() ? "" : "C:" + c[0]) : d[0];
    }
};

TEST_F(Steps, EveryComparisonKindJudgesAndLogsItsFields) {
    struct Case {
        int16_t cmp;
        double value;
        const char* line;
    };
    const Case cases[] = {
        {CMP_RECORD, 99.0, "P;7;99.000;V;;;;;gain;"},
        {CMP_RANGE, 1.0, "P;7;1.000;V;1.00;;2.00;;gain;"},  // both limits belong to the range
        {CMP_RANGE, 2.0, "P;7;2.000;V;1.00;;2.00;;gain;"},
        {CMP_RANGE, 2.0001, "F;7;2.000;V;1.00;;2.00;;gain;"},
        {CMP_RANGE, 0.5, "F;7;0.500;V;1.00;;2.00;;gain;"},
        {CMP_HIGH, -50.0, "P;7;-50.000;V;;;2.00;;gain;"},
        {CMP_HIGH, 2.5, "F;7;2.500;V;;;2.00;;gain;"},
        {CMP_LOW, 1.0, "P;7;1.000;V;1.00;;;;gain;"},
        {CMP_LOW, 0.9, "F;7;0.900;V;1.00;;;;gain;"},
        {CMP_FLAG_HIGH, 1.0, "P;7;;;;;2.00;V;gain;"},
        {CMP_FLAG_HIGH, 0.0, "F;7;;;;;2.00;V;gain;"},
        {CMP_FLAG_LOW, 1.0, "P;7;;;1.00;V;;;gain;"},
        {CMP_FLAG_LOW, 0.0, "F;7;;;1.00;V;;;gain;"},
        {CMP_FLAG, 1.0, "P;7;;;;;;;gain;"},
        {CMP_FLAG, 0.0, "F;7;;;;;;;gain;"},
        {CMP_FLAG_BOTH, 1.0, "P;7;;;1.00;V;2.00;V;gain;"},
        {CMP_FLAG_BOTH, 0.0, "F;7;;;1.00;V;2.00;V;gain;"},
    };
    int fails = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(judge(c.cmp, c.value), c.line) << "CMP_DEF " << c.cmp << " value " << c.value;
        EXPECT_EQ(r->pf, c.line[0]);
        fails += c.line[0] == 'F';
    }
    EXPECT_EQ(r->fail_count, fails);
    EXPECT_EQ(r->failed, 1);
}

TEST_F(Steps, AReadingThatIsNotANumberNeverPasses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int16_t cmp : {CMP_RANGE, CMP_HIGH, CMP_LOW, CMP_FLAG_HIGH, CMP_FLAG_LOW, CMP_FLAG, CMP_FLAG_BOTH}) {
        judge(cmp, nan);
        EXPECT_EQ(r->pf, 'F') << "CMP_DEF " << cmp;
    }
    judge(CMP_RECORD, nan);
    EXPECT_EQ(r->pf, 'P');
}

TEST_F(Steps, AdvisoryLimitsAreRecordedInAKindCLineAndTheStepsOwnLimitsJudge) {
    adv.absolute[0] = 1.4;
    adv.absolute[1] = 1.6;
    step.adv = &adv;
    r->comment = "note";
    EXPECT_EQ(judge(CMP_RANGE, 1.5), "C:P;7;1.500;V;1.00;;2.00;;gain;1.40;1.60;;note");
    // Outside the advertised limits, inside the step's: the step passes.
    EXPECT_EQ(judge(CMP_RANGE, 1.8), "C:P;7;1.800;V;1.00;;2.00;;gain;1.40;1.60;;note");
    EXPECT_EQ(judge(CMP_RANGE, 2.1), "C:F;7;2.100;V;1.00;;2.00;;gain;1.40;1.60;;note");
    EXPECT_EQ(judge(CMP_HIGH, 1.7), "C:P;7;1.700;V;;;2.00;;gain;;1.60;;note");
    EXPECT_EQ(judge(CMP_HIGH, 2.5), "C:F;7;2.500;V;;;2.00;;gain;;1.60;;note");
    EXPECT_EQ(judge(CMP_LOW, 1.3), "C:P;7;1.300;V;1.00;;;;gain;1.40;;;note");
    EXPECT_EQ(judge(CMP_LOW, 0.9), "C:F;7;0.900;V;1.00;;;;gain;1.40;;;note");
    // The kinds that log no value keep the twelve fields of a kind C record.
    EXPECT_EQ(judge(CMP_FLAG, 1.0), "C:P;7;;;;;;;gain;;;;note");
    EXPECT_EQ(judge(CMP_RECORD, 3.0), "C:P;7;3.000;V;;;;;gain;;;;note");
}

TEST_F(Steps, ASemicolonInAStepTextCannotShiftTheLoggedFields) {
    r->description = "gain; 5 mV/div";
    step.units = "m;V";
    r->comment = "a; b";
    EXPECT_EQ(judge(CMP_RANGE, 1.5), "P;7;1.500;m:V;1.00;;2.00;;gain: 5 mV/div;a; b");
    adv.absolute[0] = 1.4;
    adv.absolute[1] = 1.6;
    step.adv = &adv;
    EXPECT_EQ(judge(CMP_FLAG_BOTH, 1.0), "C:P;7;;;1.00;m:V;2.00;m:V;gain: 5 mV/div;;;;a; b");
}

TEST_F(Steps, AnUnknownComparisonKindIsAnErrorAndLogsNothing) {
    for (int16_t cmp : {-1, 8}) {
        r->cmp_def = cmp;
        log.calls.clear();
        EXPECT_EQ(checkspec(r), -1);
        EXPECT_EQ(last_error(), "TEST ERROR (checkspec) CMP_DEF NOT DEFINED");
        EXPECT_TRUE(log.of("Logd").empty());
        EXPECT_EQ(r->fail_count, 0);
    }
}

TEST_F(Steps, FailedStepsGoToTheTableAndTheStatusTurnsFailing) {
    r->cmp_def = CMP_RANGE;
    step_show(r, "gain");
    EXPECT_NE(title_text().find("gain" + std::string(45 + 5, ' ') + kStatusPassing), std::string::npos)
        << title_text();
    EXPECT_NE(title_text().find(kTableHeader), std::string::npos);

    r->value = 1.5;
    ASSERT_EQ(checkspec(r), 0);
    EXPECT_EQ(message_text().find("gain"), std::string::npos) << "a passed step is not shown";

    r->value = 2.25;
    ASSERT_EQ(checkspec(r), 0);
    EXPECT_NE(message_text().find(" F  | gain                         |     1.00 |    2.250 |     2.00 |    V "),
              std::string::npos) << message_text();
    EXPECT_EQ(running_status(), kStatusFailing);
    // The status stays failing for a passing step and goes back at the reset.
    r->value = 1.5;
    ASSERT_EQ(checkspec(r), 0);
    step_show(r, "next");
    EXPECT_NE(title_text().find(kStatusFailing), std::string::npos);
    result_reset();
    EXPECT_EQ(running_status(), kStatusPassing);
}

TEST_F(Steps, DisplayAllShowsPassedStepsWithTheirBlankColumns) {
    set_tmode("d");
    r->cmp_def = CMP_FLAG_LOW;
    r->value = 1.0;
    ASSERT_EQ(checkspec(r), 0);
    EXPECT_NE(message_text().find(" P  | gain                         |     1.00 |          |          |    V "),
              std::string::npos) << message_text();
}

TEST_F(Steps, ManualGeneratorModeLeavesTheTableHeaderOut) {
    set_tmode("M");
    step_show(r, "gain");
    EXPECT_EQ(title_text().find("P/F |"), std::string::npos);
}

TEST_F(Steps, TestModeStopsForTheOperator) {
    struct Case {
        const char* tmode;
        double value;
        const char* stop;  // nullptr: no stop
    };
    const Case cases[] = {
        {"FS", 0.0, "Stop on Single Step"}, {"FS", 1.5, "Stop on Single Step"},
        {"F", 0.0, "Stop on Failed Step"},  {"F", 1.5, nullptr},
        {"S", 0.0, "Stop on Single Step"},  {"OFF", 0.0, nullptr},
    };
    for (const Case& c : cases) {
        set_tmode(c.tmode);
        r->cmp_def = CMP_RANGE;
        r->value = c.value;
        std::string prompt;
        keys->clear();
        if (c.stop) keys->then([&] { prompt = prompt_text(); }).add(plat::keys::RETURN);
        ASSERT_EQ(checkspec(r), 0);
        if (c.stop) {
            EXPECT_NE(prompt.find(c.stop), std::string::npos) << c.tmode << ": " << prompt;
            EXPECT_NE(prompt.find("PRESS RETURN KEY TO CONTINUE"), std::string::npos);
            EXPECT_EQ(prompt_text().find(c.stop), std::string::npos) << "prompt cleared";
        }
        EXPECT_EQ(keys->remaining(), 0u) << c.tmode;
    }
}

TEST(Tmode, LettersSetTheirFlagsAndOffClearsThem) {
    mosk_test::EnvGuard tmode("TMODE");
    struct Case {
        const char* value;  // nullptr: unset
        bool c, d, f, m, s;
    };
    const Case cases[] = {
        {nullptr, false, false, false, false, false}, {"off", false, false, false, false, false},
        {"OFF", false, false, false, false, false},   {"cdfms", true, true, true, true, true},
        {"M-V", false, false, false, true, false},    {"OFFD", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        g_tmode.single_step = true;
        if (c.value) tmode.set(c.value);
        else tmode.unset();
        read_tmode();
        EXPECT_EQ(g_tmode.reserved, c.c) << (c.value ? c.value : "unset");
        EXPECT_EQ(g_tmode.display_all, c.d) << (c.value ? c.value : "unset");
        EXPECT_EQ(g_tmode.stop_on_fail, c.f) << (c.value ? c.value : "unset");
        EXPECT_EQ(g_tmode.manual_gen, c.m) << (c.value ? c.value : "unset");
        EXPECT_EQ(g_tmode.single_step, c.s) << (c.value ? c.value : "unset");
    }
}

const char kSteps[] =
    "CONTROL ( TEST = t ( SECTION = s (\n"
    "  STEP = 1 ( NAME \"tolerance\" SPECTYPE = CAL ( UNITS \"V\" TOLERANCE 0.1, 0.2, 1.5 ) )\n"
    "  STEP = 2 ( NAME \"no unit\" )\n"
    "  STEP = 3 ( NAME \"absolute\" SPECTYPE = CAL ( UNITS \"V\" ABSOLUTE -1, 1 ) )\n"
    ") ) )\n";

TEST_F(Steps, TheStepWalkDerivesLimitsSkipsStepsWithoutUnitAndEndsTheSection) {
    control(kSteps);
    ASSERT_EQ(CntlBegin("t"), 0);
    ASSERT_NE(CntlFirstStep("s", &step), nullptr);
    r = result_reset();
    r->step = &step;
    r->cmp_def = CMP_RANGE;
    r->value_digits = 2;
    r->limit_digits = 2;
    std::vector<int> measured;
    int more = 1;
    while (more == 1) {
        r->description = step.step_name;
        if (step_enabled(r)) {
            measured.push_back(step.step_number);
            r->value = 1.4;
        }
        more = step_done(r);
        EXPECT_TRUE(r->description.empty());
    }
    EXPECT_EQ(more, 0) << last_error();
    EXPECT_FALSE(error_pending()) << "the end of the section is no error";
    EXPECT_EQ(measured, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.of("Logd"),
              (std::vector<std::string>{"P;1;1.40;V;1.35;;1.80;;tolerance;", "F;3;1.40;V;-1.00;;1.00;;absolute;"}));
    EXPECT_EQ(r->fail_count, 1);
    EXPECT_EQ(message_text().find("no unit"), std::string::npos);
}

TEST_F(Steps, AStepThatCannotBeReadEndsTheWalkWithAnError) {
    const std::string text =
        "CONTROL ( TEST = t ( SECTION = s ( STEP = 1 ( NAME \"a\" SPECTYPE = CAL ( UNITS \"V\" ABSOLUTE 0, 1 ) )\n"
        "  STEP = 2 ( NAME \"b\" ) ) ) )\n";
    control(text);
    ASSERT_EQ(CntlBegin("t"), 0);
    ASSERT_NE(CntlFirstStep("s", &step), nullptr);
    // The file changes on disk under the open test: the second step is gone.
    std::string changed = text;
    changed.replace(changed.find("STEP = 2"), 8, "NOPE = 2");
    drives.write("kovmosk/control/VDX540.CON", changed);
    r->cmp_def = CMP_RECORD;
    EXPECT_EQ(step_done(r), -1);
    EXPECT_NE(last_error(), "CONTROL ERROR-> NO MORE STEP");
    EXPECT_EQ(log.of("Logd").size(), 1u);
}

TEST(DeriveLimits, OnlyWhenBothAbsoluteLimitsAreZero) {
    StepRecord s;
    s.tolerance[0] = 0.1;
    s.tolerance[1] = 0.2;
    s.tolerance[2] = 1.5;
    derive_limits(&s);
    EXPECT_DOUBLE_EQ(s.absolute[0], 1.35);
    EXPECT_DOUBLE_EQ(s.absolute[1], 1.8);
    s.absolute[0] = 0.0;
    s.absolute[1] = 5.0;
    derive_limits(&s);
    EXPECT_EQ(s.absolute[0], 0.0);
    EXPECT_EQ(s.absolute[1], 5.0);
}

}  // namespace
