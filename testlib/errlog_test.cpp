#include "testlib/errlog.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "testlib/chk_spec.h"
#include "testlib/dut_double.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

const char kErrorLog[] =
    "CONTROL ( TEST = ERROR_LOG (\n"
    "  TEXT = OK_LOG_ERRORS ( \"Calibration constants restored\" \"NV RAM write protected\" )\n"
    "  TEXT = OK_DIAG_ERRORS ( \"Front panel\" \"Battery backup\" )\n"
    ") )\n";

// The DUT's error log and its diagnostic log.
struct ErrorLog {
    std::vector<std::string> entries;
    std::string diag = "PASS all\n";
    size_t next = 0;
    bool handle(std::string_view m, std::string& r) {
        auto entry = [&](size_t k) { return k < entries.size() ? "\"" + entries[k] + "\"\n" : std::string("\"\"\n"); };
        if (m == "ERRLOG:FIRST?") {
            next = 0;
            r = entry(next);
        } else if (m == "ERRLOG:NEXT?") {
            r = entry(++next);
        } else if (m == "ERRLOG CLEAR") {
            entries.clear();
        } else if (m.substr(0, 12) == "ERRLOG:ADD \"") {
            entries.emplace_back(m.substr(12, m.size() - 13));
        } else if (m == "DIAG:RESULT:LOG?") {
            r = diag;
        } else {
            return false;
        }
        return true;
    }
};

class ErrLog : public DutBench {
protected:
    void SetUp() override {
        control(kErrorLog);
        open_channel();
        dut.respond = [this](std::string_view m, std::string& r) { return elog.handle(m, r); };
        errlog_forget();
        dut.forget_messages();
    }
    ErrorLog elog;
};

TEST_F(ErrLog, ACleanOrHarmlessLogPassesAndIsCleared) {
    elog.entries = {"Calibration constants restored, Mon Jan  6 10:00:00 2025", "NV RAM write protected"};
    ASSERT_EQ(errlog_check("warm"), 0) << last_error();
    EXPECT_EQ(dut.commands(), (V{"ERRLOG:FIRST?", "ERRLOG:NEXT?", "ERRLOG:NEXT?", "ERRLOG CLEAR"}));
    EXPECT_TRUE(elog.entries.empty());
}

TEST_F(ErrLog, ANewSeriousEntryFailsTheTestOnceAndIsAddedToTheLog) {
    elog.entries = {"ADC overrange at power up"};
    EXPECT_EQ(errlog_check("warm"), -1);
    const std::string when = plat::ctime_text();
    // The message is one line: the date's line feed stays in the DUT's entry only.
    EXPECT_EQ(last_error(), "TEST_ERROR ->(warm) FAILED ERRLOG CHECK," + when.substr(0, when.size() - 1) + "\"");
    ASSERT_EQ(elog.entries.size(), 2u);
    EXPECT_EQ(elog.entries[1], "warm, " + when);
    EXPECT_EQ(errlog_known_serious(), 2) << "the entry added is known too";

    // The next test finds no new serious entry: it passes and the log stays.
    dut.forget_messages();
    EXPECT_EQ(errlog_check("selfcal"), 0);
    EXPECT_EQ(dut.count("ERRLOG CLEAR"), 0);
    EXPECT_EQ(elog.entries.size(), 2u);

    // Another one fails again.
    elog.entries.push_back("Trigger DAC stuck");
    EXPECT_EQ(errlog_check("cvr"), -1);
}

TEST_F(ErrLog, AFullLogGetsNoMoreEntries) {
    elog.entries = {std::string(500, 'x'), std::string(395, 'y')};
    EXPECT_EQ(errlog_check("warm"), -1);
    EXPECT_EQ(elog.entries.size(), 2u);
}

TEST_F(ErrLog, PowerUpDiagnosticsJudgeAPuDiagEntry) {
    struct Case {
        const char* diag;
        int16_t serious;
    };
    const Case cases[] = {
        {"PASS all\n", 0},
        {"FAIL Front panel keypad\nPASS acquisition\n", 0},
        {"Front panel FAIL keypad\nPASS acquisition\n", 1},  // the line runs from "FAIL" on
        {"FAIL Front panel\nFAIL Battery backup low\n", 0},
        // A harmless failing line does not hide a serious one after it.
        {"FAIL Battery backup low\nFAIL Acquisition memory\n", 1},
        {"FAIL Acquisition memory\nFAIL Front panel\n", 1},
    };
    ASSERT_EQ(errlog_check("t"), 0);  // reads the OK texts
    for (const Case& c : cases) {
        elog.diag = c.diag;
        int16_t serious = -1;
        ASSERT_EQ(pu_diag("pu_diag: self test failed", &serious), 0);
        EXPECT_EQ(serious, c.serious) << c.diag;
    }
    int16_t serious = -1;
    ASSERT_EQ(pu_diag("Calibration constants restored", &serious), 0);
    EXPECT_EQ(serious, 0);
    ASSERT_EQ(pu_diag("Anything else", &serious), 0);
    EXPECT_EQ(serious, 1);
}

TEST_F(ErrLog, AnEmptyOkListLeavesEveryEntrySerious) {
    control("CONTROL ( TEST = ERROR_LOG ( TEXT = OK_LOG_ERRORS ( \"\" ) TEXT = OK_DIAG_ERRORS ( \"\" ) ) )\n");
    elog.entries = {"Calibration constants restored"};
    EXPECT_EQ(errlog_check("warm"), -1);
}

TEST_F(ErrLog, SequenceStartAndEnd) {
    struct Case {
        int16_t code;
        std::vector<std::string> entries;
        int16_t result;
        bool cleared;
        bool refs_deleted;
        const char* error;
    };
    const Case cases[] = {
        {-1, {}, 0, true, true, ""},
        {END_PASS, {"NV RAM write protected"}, 0, true, true, ""},
        {END_ERROR, {}, 0, false, false, ""},
        {END_ERROR, {"Trigger DAC stuck"}, -1, false, false,
         "TEST_ERROR ->(ERRLOG) SERIOUS LOG ENTRIES ADDED DURING TEST"},
        {END_PASS, {"Trigger DAC stuck"}, -1, false, true,
         "TEST_ERROR ->(ERRLOG) SERIOUS LOG ENTRIES ADDED DURING TEST"},
        {END_FAIL, {"Trigger DAC stuck"}, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        elog.entries = c.entries;
        dut.forget_messages();
        clear_error();
        EXPECT_EQ(errlog_reset(c.code), c.result) << c.code;
        if (c.result < 0) {
            EXPECT_NE(message_text().find("Trigger DAC stuck"), std::string::npos) << "serious entries are shown";
        }
        if (c.result < 0) {
            EXPECT_EQ(last_error(), c.error);
        }
        const V sent = dut.commands();
        EXPECT_EQ(sent[0], "PASSWORD JUNIPER");
        EXPECT_EQ(sent[1], "HEADER OFF");
        EXPECT_EQ(dut.count("ERRLOG CLEAR"), c.cleared ? 1 : 0) << c.code;
        EXPECT_EQ(dut.count("DELETE:WAVEFORM REF4"), c.refs_deleted ? 1 : 0) << c.code;
        if (c.code == END_FAIL) {
            ASSERT_EQ(elog.entries.size(), 2u);
            EXPECT_EQ(elog.entries[1], "Test Sequence CAL Failed " + plat::ctime_text());
        }
    }
}

TEST_F(ErrLog, APowerOnEntryInACalibrationSequenceMeansTheWrongScopeMode) {
    elog.entries = {"Power-On Sequence complete"};
    EXPECT_EQ(errlog_reset(-1), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(ERRLOG) INCORRECT SCOPE MODE, CHECK MODE SWITCH");
    g_run.sequence_name = "BURNIN";
    g_run.dut_name = "OTHER1";
    EXPECT_EQ(errlog_reset(-1), 0) << "elsewhere it is a serious entry, cleared at the start";
    EXPECT_TRUE(elog.entries.empty());
}

TEST_F(ErrLog, SeriousEntriesAtTheStartAreClearedByAPowerCycle) {
    elog.entries = {"Trigger DAC stuck"};
    int prompts = 0;
    // The first power cycle is missed; at the prompt the operator cycles the
    // unit, which then reports its power-on with a clean log.
    keys().responder = [&](const std::string& screen, plat::ScriptedKeys& k) {
        if (screen.find("Fatal Log Errors Detected") != std::string::npos) {
            ++prompts;
            dut.event_after(30000000, 401, "Power on");
        }
        k.add(plat::keys::RETURN);
    };
    ASSERT_EQ(errlog_reset(-1), 0) << last_error();
    EXPECT_EQ(prompts, 1);
    const V sent = dut.commands();
    const auto at = [&](const std::string& c) { return std::find(sent.begin(), sent.end(), c) - sent.begin(); };
    EXPECT_LT(at("ERRLOG CLEAR"), at("*PSC 0"));
    EXPECT_LT(at("*PSC 0"), at("*PSC 1"));
    EXPECT_EQ(sent.back(), "ERRLOG:FIRST?") << "the log is walked again after the power cycle";
    EXPECT_EQ(errlog_known_serious(), 0);
}

TEST_F(ErrLog, SeriousEntriesThatSurviveThePowerCycleStopTheSequence) {
    elog.entries = {"Trigger DAC stuck"};
    dut.respond = [this](std::string_view m, std::string& r) {
        if (m == "*PSC 0") dut.event_after(20000000, 401, "Power on");
        if (m == "*PSC 1") elog.entries = {"Acquisition memory failure"};
        return elog.handle(m, r);
    };
    EXPECT_EQ(errlog_reset(-1), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(ERRLOG) SCOPE FAILED ERRLOG CHECK, CANNOT TEST");
    EXPECT_TRUE(saw("Severe Scope Log Errors Detected"));
}

TEST_F(ErrLog, WaitForPowerOn) {
    int16_t event = 0;
    ASSERT_EQ(wait_power_on(120, &event), 0);
    EXPECT_EQ(event, -1);
    // Events that come while the station waits.
    dut.event_after(60000000, 401, "Power on");
    ASSERT_EQ(wait_power_on(120, &event), 0);
    EXPECT_EQ(event, 401);
    dut.event_after(1000000, 402, "Operation complete");
    EXPECT_EQ(wait_power_on(120, &event), -1);
    EXPECT_EQ(last_error(), "EXPECTED PON EVENT [401], RECIEVED [402]");
}

TEST_F(ErrLog, TestEndCountsTheFailedSteps) {
    g_test_name = "dcgain";
    StepResult* r = result_reset();
    EXPECT_EQ(test_end(r), 0);
    r->fail_count = 2;
    EXPECT_EQ(test_end(r), -1);
    EXPECT_EQ(last_error(), "TEST FAILED 2 STEPS , dcgain");
    // A serious entry fails a test whose steps all passed.
    r->fail_count = 0;
    elog.entries = {"Trigger DAC stuck"};
    EXPECT_EQ(test_end(r), -1);
    EXPECT_NE(last_error().find("(dcgain) FAILED ERRLOG CHECK"), std::string::npos);
}

}  // namespace
