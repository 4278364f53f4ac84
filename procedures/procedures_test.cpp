// The procedure frame and the procedures spc, cold_start and
// temperature_set against a scripted DUT.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "platform/clock.h"
#include "procedures/frame.h"
#include "procedures/procedures.h"
#include "testlib/dut_double.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

const char kControl[] =
    "CONTROL (\n"
    "  TEST = ERROR_LOG ( TEXT = OK_LOG_ERRORS ( \"Calibration constants restored\" )\n"
    "                     TEXT = OK_DIAG_ERRORS ( \"Front panel\" ) )\n"
    "  TEST = selfcal ( TEXT = HELPTOPIC ( \"NONE\" ) TEXT = SECTIONS ( \"SPC\" )\n"
    "    SECTION = SPC ( STEP = 1 ( NAME \"signal path compensation\"\n"
    "      VARIABLE = SPC_CAL_STAT ( VALUE 4108 ) VARIABLE = SPC_CAL_TIMEOUT ( VALUE 600 )\n"
    "      SPECTYPE = CAL ( UNITS \"pass\" ABSOLUTE 1, 1 ) ) ) )\n"
    "  TEST = warm ( TEXT = HELPTOPIC ( \"NONE\" ) VARIABLE = WARMUP_TIME ( VALUE 2.9 )\n"
    "    TEXT = SECTIONS ( \"COLD\" )\n"
    "    SECTION = COLD ( STEP = 1 ( NAME \"cold start\" VARIABLE = SPC_CAL_STAT ( VALUE 4108 )\n"
    "      SPECTYPE = CAL ( UNITS \"pass\" ABSOLUTE 1, 1 ) ) ) )\n"
    "  TEST = nowarm ( TEXT = HELPTOPIC ( \"NONE\" ) VARIABLE = WARMUP_TIME ( VALUE 0 )\n"
    "    TEXT = SECTIONS ( \"COLD\" )\n"
    "    SECTION = COLD ( STEP = 1 ( NAME \"cold start\" VARIABLE = SPC_CAL_STAT ( VALUE 4108 )\n"
    "      SPECTYPE = CAL ( UNITS \"pass\" ABSOLUTE 1, 1 ) ) ) )\n"
    "  TEST = tempset ( TEXT = HELPTOPIC ( \"NONE\" ) VARIABLE = CAL_TEMP ( VALUE 4400.7 ) )\n"
    "  TEST = chans ( TEXT = HELPTOPIC ( \"NONE\" ) VARIABLE = SEC_STEP_OFFSET ( VALUE 100 )\n"
    "    TEXT = SECTIONS ( \"GAIN\" \"OFF\" )\n"
    "    SECTION = GAIN ( TEXT = CHANNELS ( \"1 3\" )\n"
    "      STEP = 1 ( NAME \"gain\" SPECTYPE = CAL ( UNITS \"%\" ABSOLUTE -1, 1 ) )\n"
    "      STEP = 2 ( NAME \"no unit\" )\n"
    "      STEP = -4 ( NAME \"not evaluated\" SPECTYPE = CAL ( UNITS \"%\" ABSOLUTE -1, 1 ) ) )\n"
    "    SECTION = OFF ( TEXT = CHANNELS ( \"0\" ) STEP = 1 ( NAME \"never\" SPECTYPE = CAL ( UNITS \"%\" ABSOLUTE 0, 1 ) ) ) )\n"
    "  TEST = empty ( TEXT = HELPTOPIC ( \"NONE\" ) TEXT = SECTIONS ( \"\" ) )\n"
    "  TEST = nocold ( TEXT = HELPTOPIC ( \"NONE\" ) VARIABLE = WARMUP_TIME ( VALUE 0 )\n"
    "    TEXT = SECTIONS ( \"\" ) )\n"
    ")\n";

// The DUT side the procedures meet: long constants, byte constants, the
// internal temperature and an error log that stays clean.
struct Unit {
    std::map<long, long> longs;
    std::map<long, std::string> bytes;
    std::string temperature = "31.4";
    long after_spc = 548;
    long after_cold = 547;
    bool handle(std::string_view m, std::string& r) {
        const std::string s(m);
        long a = 0, v = 0;
        char text[64] = {};
        if (std::sscanf(s.c_str(), "LONGCONSTANT:AT? %ld", &a) == 1) {
            r = std::to_string(longs[a]) + "\n";
        } else if (std::sscanf(s.c_str(), "LONGCONSTANT:AT %ld, %ld", &a, &v) == 2) {
            longs[a] = v;
        } else if (std::sscanf(s.c_str(), ":BYTECONSTANT:AT %ld, %63s", &a, text) == 2) {
            bytes[a] = text;
        } else if (s == ":CALIBRATE:TEMPERATURE?") {
            r = temperature + "\n";
        } else if (s == "CALIBRATE INTERNAL; *OPC") {
            longs[4108] = after_spc;
        } else if (s == "COLDSTART") {
            longs[4108] = after_cold;
        } else if (s == "ERRLOG:FIRST?") {
            r = "\"\"\n";
        } else {
            return false;
        }
        return true;
    }
};

class Procedures : public DutBench {
protected:
    void SetUp() override {
        control(kControl);
        open_channel();
        dut.respond = [this](std::string_view m, std::string& r) { return unit.handle(m, r); };
    }
    int16_t run(const char* test, int16_t (*procedure)()) {
        g_test_name = test;
        log.calls.clear();
        clear_error();
        return procedure();
    }
    Unit unit;
};

TEST_F(Procedures, SpcPassesWhenTheUnitSaysComplete) {
    ASSERT_EQ(run("selfcal", spc), 0) << last_error();
    EXPECT_EQ(log.of("Logd"), V{"P;1;;;;;;;signal path compensation;"});
    EXPECT_EQ(log.of("data_header"), V{"$Revision: 1.4 $"});
    const V sent = dut.commands();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], ":PASSWORD JUNIPER");
    EXPECT_EQ(sent[1], "CALIBRATE INTERNAL; *OPC");
    EXPECT_EQ(sent[2], "LONGCONSTANT:AT? 4108");
    EXPECT_FALSE(dut_channel().srq_expected);
    EXPECT_NE(message_text().find("*** INTERNAL CALIBRATION COMPLETED ***"), std::string::npos);
}

TEST_F(Procedures, SpcFailsItsStepWhenTheCalibrationFailed) {
    unit.after_spc = 549;
    EXPECT_EQ(run("selfcal", spc), -1);
    EXPECT_EQ(log.of("Logd"), V{"F;1;;;;;;;signal path compensation;"});
    EXPECT_EQ(last_error(), "TEST FAILED 1 STEPS , selfcal");
    EXPECT_NE(message_text().find(" F  | signal path compensation"), std::string::npos);
}

TEST_F(Procedures, SpcThatOutlastsItsTimeOutIsAnErrorWithoutAStep) {
    struct Case {
        int event;
        const char* error;
    };
    for (const Case& c : {Case{-1, "TEST ERROR-> (spc) TIMEOUT OCCURRED during CALIBRATION"},
                          Case{2202, "TEST ERROR-> (spc) UNEXPECTED EVENT, 2202"}}) {
        dut.opc_events = {c.event};
        const int64_t t0 = plat::clock_us();
        EXPECT_EQ(run("selfcal", spc), -1);
        EXPECT_EQ(last_error(), c.error);
        EXPECT_TRUE(log.of("Logd").empty());
        EXPECT_FALSE(dut_channel().srq_expected);
        if (c.event == -1) {
            EXPECT_GE(plat::clock_us() - t0, 600 * 1000000LL) << "SPC_CAL_TIMEOUT is waited for";
        }
    }
}

TEST_F(Procedures, ColdStartCountsTheWarmUpDownInWholeMinutes) {
    unit.longs[4108] = 548;
    const int64_t t0 = plat::clock_us();
    // Each title shows while its minute passes; catch it at every poll of the clock.
    ASSERT_EQ(run("warm", cold_start), 0) << last_error();
    EXPECT_GE(plat::clock_us() - t0, 120 * 1000000LL);
    EXPECT_LT(plat::clock_us() - t0, 180 * 1000000LL);
    EXPECT_EQ(log.of("Logd"), V{"P;1;;;;;;;cold start;"});
    const V sent = dut.commands();
    EXPECT_EQ(sent[0], ":PASSWORD JUNIPER");
    EXPECT_EQ(sent[1], "COLDSTART");
    EXPECT_EQ(sent[2], "LONGCONSTANT:AT? 4108");
}

// The warm-up titles as each sleep's break check point sees them.
V g_titles;
void note_title() {
    const std::string title = title_text();
    const size_t at = title.find("REMAINING WARMUP TIME IS");
    if (at == std::string::npos) return;
    const std::string t = title.substr(at, title.find("MINUTES", at) + 7 - at);
    if (g_titles.empty() || g_titles.back() != t) g_titles.push_back(t);
}

TEST_F(Procedures, ColdStartShowsTheRemainingMinutes) {
    g_titles.clear();
    plat::set_break_poll(note_title);
    const int16_t rc = run("warm", cold_start);
    plat::set_break_poll(nullptr);
    ASSERT_EQ(rc, 0) << last_error();
    EXPECT_EQ(g_titles, (V{"REMAINING WARMUP TIME IS 2 MINUTES", "REMAINING WARMUP TIME IS 1 MINUTES"}));
}

TEST_F(Procedures, ColdStartWithoutWarmUpCommandsAtOnce) {
    unit.after_cold = 548;  // not what a cold start leaves
    const int64_t t0 = plat::clock_us();
    EXPECT_EQ(run("nowarm", cold_start), -1);
    EXPECT_LT(plat::clock_us() - t0, 60 * 1000000LL);
    EXPECT_EQ(log.of("Logd"), V{"F;1;;;;;;;cold start;"});
}

TEST_F(Procedures, TemperatureSetStoresTheUnitsReading) {
    ASSERT_EQ(run("tempset", temperature_set), 0) << last_error();
    EXPECT_EQ(unit.bytes[4400], "31.4");
    EXPECT_EQ(log.of("data_header"), V{"$Revision: 1.33 $"});
    const V sent = dut.commands();
    EXPECT_EQ(sent[0], ":PASSWORD JUNIPER");
    EXPECT_EQ(sent[1], ":CALIBRATE:TEMPERATURE?");
    EXPECT_EQ(sent[2], ":BYTECONSTANT:AT 4400, 31.4");
    EXPECT_TRUE(log.of("Logd").empty());

    // A reply that is no number never becomes part of a command.
    unit.temperature = "25;PASSWORD X";
    EXPECT_EQ(run("tempset", temperature_set), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(temperature_set) NOT A NUMBER FROM DUT: 25;PASSWORD X");
}

// A procedure on the frame with a channel section and a section of no channel.
V g_frame_trace;
int16_t channel_procedure() {
    ProcFrame f;
    if (frame_begin(f, "$Revision: 2.1 $", 3, 2, CMP_RANGE) != 0) return -1;
    double offset = 0.0;
    if (cntl_number("SEC_STEP_OFFSET", SCOPE_TEST, &offset) != 0) return -1;
    V& trace = g_frame_trace;
    trace.clear();
    for (const std::string& s : f.sections) {
        const int16_t rc = run_channel_section(
            f, s, static_cast<int16_t>(offset), true,
            [&](int ch) {
                trace.push_back("begin CH" + std::to_string(ch));
                return int16_t{0};
            },
            [&](int ch) {
                trace.push_back(f.r->description);
                f.r->value = ch == 3 ? 1.5 : 0.5;
                return int16_t{0};
            });
        if (rc != 0) return -1;
    }
    return frame_end(f);
}

TEST_F(Procedures, ChannelSectionsRestartTheirStepsPerChannel) {
    EXPECT_EQ(run("chans", channel_procedure), -1);
    // A step without a unit is not measured; one numbered negative is
    // measured but neither judged nor logged.
    EXPECT_EQ(g_frame_trace,
              (V{"begin CH1", "CH1 gain", "CH1 not evaluated", "begin CH3", "CH3 gain", "CH3 not evaluated"}));
    EXPECT_EQ(log.of("Logd"), (V{"P;1;0.500;%;-1.00;;1.00;;CH1 gain;", "F;201;1.500;%;-1.00;;1.00;;CH3 gain;"}));
    EXPECT_EQ(last_error(), "TEST FAILED 1 STEPS , chans");
    EXPECT_EQ(log.of("log_section"), (V{"GAIN", "GAIN", "OFF"}));
}

TEST_F(Procedures, ATestWithoutSectionsEndsCleanly) {
    auto empty = [] {
        ProcFrame f;
        if (frame_begin(f, "$Revision: 1.1 $", 0, 0, CMP_FLAG) != 0) return int16_t{-1};
        EXPECT_TRUE(f.sections.empty());
        return frame_end(f);
    };
    g_test_name = "empty";
    EXPECT_EQ(empty(), 0) << last_error();
    EXPECT_TRUE(log.of("Logd").empty());
    // A procedure that reads its sections itself takes them the same way.
    EXPECT_EQ(run("nocold", cold_start), 0) << last_error();
    EXPECT_TRUE(log.of("Logd").empty());
    for (const std::string& c : dut.commands()) EXPECT_NE(c, "COLDSTART");
}

TEST_F(Procedures, AMissingTestBlockEndsTheProcedure) {
    EXPECT_EQ(run("nosuch", spc), -1);
    EXPECT_NE(last_error().find("nosuch"), std::string::npos) << last_error();
}

}  // namespace
