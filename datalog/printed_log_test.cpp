// The printed log beside the data-log file: what each hardcopy mode prints,
// the page rule and a printer that is not there.
#include <gtest/gtest.h>

#include "datalog/log_fixture.h"

namespace {

class PrintedLog : public LogFixture {
protected:
    void SetUp() override { g_settings.hardcopy = "NORMAL"; }
    void TearDown() override { g_settings.hardcopy = "OFF"; }
    static size_t count(const std::string& s, const std::string& part) {
        size_t n = 0;
        for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(PrintedLog, NormalPrintsHeadersStepsAndFooters) {
    ASSERT_EQ(logsh(), 0);
    at(2025, 1, 3, 10, 15, 20);
    ASSERT_EQ(logth("DC_GAINS"), 0);
    ASSERT_EQ(Logd("P;1;1.002;V;0.990;;1.010;;CH1 GAIN;"), 0);
    ASSERT_EQ(Logd("F;2;0.953;V;0.990;;1.010;;CH1 OFFSET;"), 0);
    ASSERT_EQ(logtf(END_FAIL), 0);
    ASSERT_EQ(logth("HF_CAL"), 0);
    ASSERT_EQ(logtf(END_OPERATOR_INTERRUPT), 0);  // no footer for an interrupted test
    ASSERT_EQ(logsf(END_FAIL), 0);
    EXPECT_EQ(printed(),
              "\n\n\n*** VDX540.CAL    SN# B012345    01/03/125 101500\n    USER NAME: TESTER\n"
              "\n*   DC_GAINS    01/03/125 10:15:20\n"
              "    STEP DESCRIPTION           MEASURED    HILIMIT    LOLIMIT  STEP# RESULT\n"
              "CH1 GAIN                           1.002      1.010      0.990     1  PASS \n"
              "CH1 OFFSET                         0.953      1.010      0.990     2 *FAIL*\n"
              "    DC_GAINS    0:FAIL    01/03/125 101520\n");
    EXPECT_EQ(log_state().page_lines, 4 + 3 + 2 + 1);
}

TEST_F(PrintedLog, FailModePrintsOnlyFailedStepsUnderTheirHeaders) {
    g_settings.hardcopy = "FAIL";
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(Logd("P;1;1;V;0;;2;;OK STEP;"), 0);
    EXPECT_EQ(printed(), "");
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logth("T2"), 0);
    ASSERT_EQ(Logd("F;1;3;V;0;;2;;BAD STEP;"), 0);
    post_error("TEST FAILED 1 STEPS");
    ASSERT_EQ(logtf(END_ERROR), 0);  // FAIL mode prints the footer of code 0
    const std::string p = printed();
    EXPECT_EQ(count(p, "*** VDX540.CAL"), 1u);
    EXPECT_EQ(count(p, "\n*   T2 "), 1u);
    EXPECT_EQ(count(p, "T1"), 0u);
    EXPECT_EQ(count(p, "BAD STEP"), 1u);
    EXPECT_NE(p.find("    T2    0:TEST FAILED 1 STEPS    "), std::string::npos);
}

// A page holds 58 lines. A step that fits still goes on the page; the one
// after the page is full starts a new page with both headers again.
TEST_F(PrintedLog, PageRule) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(Logd("P;1;1;V;0;;2;;FIRST;"), 0);
    LogState& st = log_state();
    st.page_lines = 57;
    ASSERT_EQ(Logd("P;2;1;V;0;;2;;ON THE SAME PAGE;"), 0);
    EXPECT_EQ(st.page_lines, 58);
    EXPECT_EQ(count(printed(), "\f"), 0u);
    ASSERT_EQ(Logd("P;3;1;V;0;;2;;ON A NEW PAGE;"), 0);
    const std::string p = printed();
    ASSERT_EQ(count(p, "\f"), 1u);
    const std::string page2 = p.substr(p.find('\f') + 1);
    EXPECT_EQ(page2.find("\n\n\n*** VDX540.CAL"), 0u);
    EXPECT_NE(page2.find("\n*   T1 "), std::string::npos);
    EXPECT_LT(page2.find("*   T1"), page2.find("ON A NEW PAGE"));
    EXPECT_EQ(st.page_lines, 4 + 3 + 1);
    // A sequence header that does not fit on the page goes to the next.
    st.page_lines = 52;
    ASSERT_EQ(logtf(END_PASS), 0);  // footer: line 53
    ASSERT_EQ(logsf(END_PASS), 0);
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T2"), 0);
    ASSERT_EQ(Logd("P;1;1;V;0;;2;;NEXT RUN;"), 0);
    EXPECT_EQ(count(printed(), "\f"), 2u);
    // A test whose header does not fit on the page starts the next one; its
    // second step stays under that header.
    ASSERT_EQ(logtf(END_PASS), 0);
    st.page_lines = 56;
    ASSERT_EQ(logth("T3"), 0);
    ASSERT_EQ(Logd("P;1;1;V;0;;2;;T3 FIRST;"), 0);
    ASSERT_EQ(Logd("P;2;1;V;0;;2;;T3 SECOND;"), 0);
    const std::string page4 = printed().substr(printed().rfind('\f') + 1);
    EXPECT_EQ(count(page4, "*   T3 "), 1u) << page4;
    EXPECT_LT(page4.find("T3 FIRST"), page4.find("T3 SECOND"));
}

TEST_F(PrintedLog, APrinterThatIsNotThereNeverStopsTheRun) {
    env("MOSKPRINTDEV", "OFF");
    plat::printer_close();
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    EXPECT_EQ(Logd("P;1;1;V;0;;2;;STEP;"), 0);
    EXPECT_TRUE(saw("LOG ERROR-> CAN'T WRITE TO THE PRINTER"));
    EXPECT_EQ(logtf(END_PASS), 0);
    EXPECT_EQ(logsf(END_PASS), 0);
    EXPECT_NE(dlf().find("STEP"), std::string::npos);

    g_settings.hardcopy = "SOMETIMES";
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    EXPECT_EQ(Logd("P;1;1;V;0;;2;;STEP;"), 0);
    EXPECT_TRUE(saw("Unavailable MOSKHARDCOPY Mode"));
}

// The printed log runs with the data log off, and a second sequence prints
// its own header.
TEST_F(PrintedLog, EachSequencePrintsItsHeaderAlsoWithTheLogOff) {
    LogMode = LOG_OFF;
    for (const char* serial : {"B011111", "B022222"}) {
        g_run.dut_serial = serial;
        ASSERT_EQ(logsh(), 0);
        ASSERT_EQ(logth("T1"), 0);
        ASSERT_EQ(Logd("P;1;1;V;0;;2;;STEP;"), 0);
        ASSERT_EQ(logtf(END_PASS), 0);
        ASSERT_EQ(logsf(END_PASS), 0);
    }
    LogMode = LOG_ON;
    EXPECT_EQ(count(printed(), "SN# B011111"), 1u);
    EXPECT_EQ(count(printed(), "SN# B022222"), 1u);
}

}  // namespace
