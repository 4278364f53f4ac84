#include "executive/os_env.h"

#include <gtest/gtest.h>

#include <functional>

#include "executive/globals.h"
#include "executive/os_active.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "executive/os_misc.h"
#include "tests/scenario.h"

namespace {

using mosk_test::Scenario;

class RunSettingsTest : public Scenario {
protected:
    void SetUp() override { open_console(); }
    static std::string message_window() {
        std::string s;
        for (int r = 8; r < 19; ++r) s += plat::wk::text_at(r, 1, 78) + "\n";
        return s;
    }
};

TEST_F(RunSettingsTest, EachVariableByItsOwnRule) {
    struct Case {
        const char* var;
        const char* value;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"MOSKFAIL", "restart", [] { EXPECT_EQ(FailMode, 2); EXPECT_EQ(g_settings.fail, "ABORT"); }},
        {"MOSKFAIL", "Abort", [] { EXPECT_EQ(FailMode, 2); EXPECT_EQ(g_settings.fail, "ABORT"); }},
        {"MOSKFAIL", "continue", [] { EXPECT_EQ(FailMode, 1); EXPECT_EQ(g_settings.fail, "CONTINUE"); }},
        {"MOSKFAIL", "later", [] { EXPECT_EQ(FailMode, 0); EXPECT_EQ(g_settings.fail, "ASK"); }},
        {"MOSKTRACE", "gold", [] {
             EXPECT_TRUE(g_trace.gpib && g_trace.monitor && g_trace.log && g_trace.driver);
             EXPECT_EQ(g_settings.trace, "GOLD");
         }},
        {"MOSKTRACE", "ON", [] { EXPECT_TRUE(g_trace.gpib && g_trace.monitor && g_trace.log && g_trace.driver); }},
        {"MOSKTRACE", "off", [] {
             EXPECT_FALSE(g_trace.gpib || g_trace.monitor || g_trace.log || g_trace.driver);
             EXPECT_EQ(g_settings.trace, "OFF");
         }},
        {"MOSKTRACE", "xyz", [] {
             EXPECT_FALSE(g_trace.gpib || g_trace.monitor || g_trace.log || g_trace.driver);
             EXPECT_EQ(g_settings.trace, "OFF");  // what is in force: no trace
         }},
        {"MOSKTRACE", "d-g", [] {
             EXPECT_TRUE(g_trace.gpib && g_trace.driver);
             EXPECT_FALSE(g_trace.monitor || g_trace.log);
         }},
        {"MOSKLEEP", "abc", [] { EXPECT_EQ(g_settings.trace_wait, 1); EXPECT_EQ(g_settings.leep, "1"); }},
        {"MOSKLEEP", "0", [] { EXPECT_EQ(g_settings.trace_wait, 0); EXPECT_EQ(g_settings.leep, "0"); }},
        {"MOSKLEEP", "12s", [] { EXPECT_EQ(g_settings.trace_wait, 12); EXPECT_EQ(g_settings.leep, "12s"); }},
        {"MOSKLOG", "verbose", [] {
             EXPECT_EQ(LogMode, 1);
             EXPECT_EQ(g_settings.log, "ON");  // what is in force
             EXPECT_EQ(g_run.log_mode, 1);
         }},
        {"MOSKLOG", "off", [] { EXPECT_EQ(LogMode, 0); EXPECT_EQ(g_run.log_mode, 0); }},
        {"MOSKLOG", "Fail", [] { EXPECT_EQ(LogMode, 2); EXPECT_EQ(g_settings.log, "FAIL"); }},
        {"MOSKLOG", "debug", [] { EXPECT_EQ(LogMode, 3); }},
        {"MOSKLOG", "", [] { EXPECT_EQ(LogMode, 1); EXPECT_EQ(g_settings.log, "NOT SET"); }},
        {"MOSKPRINT", "lpt2", [] { EXPECT_EQ(g_settings.print, "LPT2"); }},
        {"MOSKSTATION", "Bench 3", [] {
             EXPECT_EQ(g_settings.station, "Bench 3");
             EXPECT_EQ(g_run.station_name, "Bench 3");
             EXPECT_NE(plat::wk::row_text(1).find("STATION  : Bench 3"), std::string::npos);
         }},
        {"MOSKFILES", "", [] {
             EXPECT_TRUE(g_moskfiles_set);
             EXPECT_EQ(g_moskfiles, "");
         }},
        {"MOSKFILES", "d:\\stat", [] {
             EXPECT_TRUE(g_moskfiles_set);
             EXPECT_EQ(g_moskfiles, "d:\\stat");
         }},
        {"MOSKHARDCOPY", "bogus", [] { EXPECT_EQ(g_settings.hardcopy, "OFF"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.var) + "=" + c.value);
        reset_globals();
        unenv("MOSKFILES");
        env(c.var, c.value);
        EXPECT_EQ(read_run_settings(), 0);
        c.check();
        unenv(c.var);
    }
}

TEST_F(RunSettingsTest, DefaultsWhenNothingIsSet) {
    unenv("MOSKFILES");
    EXPECT_EQ(read_run_settings(), 0);
    EXPECT_EQ(g_settings.station, "PC");
    EXPECT_EQ(g_settings.log, "NOT SET");
    EXPECT_EQ(g_settings.trace, "OFF");
    EXPECT_EQ(g_settings.print, "NOT SET");
    EXPECT_EQ(g_settings.leep, "1");
    EXPECT_EQ(g_settings.fail, "ASK");
    EXPECT_EQ(g_settings.hardcopy, "OFF");
    EXPECT_FALSE(g_moskfiles_set);
    EXPECT_EQ(LogMode, 1);
    EXPECT_EQ(FailMode, 0);
    EXPECT_NE(plat::wk::row_text(1).find("STATION  : PC"), std::string::npos);
}

TEST_F(RunSettingsTest, HardcopyWithoutAPrinterAsksOnceThenStaysOff) {
    env("MOSKHARDCOPY", "normal");
    if (printer_status() == "ON-LINE") {
        EXPECT_EQ(read_run_settings(), 0);
        EXPECT_EQ(g_settings.hardcopy, "NORMAL");
        return;
    }
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(read_run_settings(), 0);
    EXPECT_TRUE(saw("PRINTER UNAVAILABLE, TURN PRINTER ONLINE NOW"));
    EXPECT_TRUE(saw("OTHERWISE MOSKHARDCOPY WILL BE SET TO OFF"));
    EXPECT_EQ(g_settings.hardcopy, "OFF");
    EXPECT_EQ(keys().remaining(), 0u);
}

TEST_F(RunSettingsTest, TraceLinesShowOnlyForTheirFlag) {
    env("MOSKTRACE", "O");
    env("MOSKLEEP", "0");
    ASSERT_EQ(read_run_settings(), 0);
    trace_monitor("seq_start()");
    EXPECT_NE(message_window().find("MONITOR FUNCTION ->   'seq_start()'"), std::string::npos);
    trace_dut("get_sn()");
    EXPECT_NE(message_window().find("DUT FUNCTION ->   'get_sn()'"), std::string::npos);
    clear_message();
    trace_gpib("gpib_write()");
    trace_driver("hp3456a()");
    trace_log("logsh()");
    trace_dutio("DutWrite()", "*IDN?");
    EXPECT_EQ(message_window().find("FUNCTION"), std::string::npos);

    // The DUT I/O trace never shows the calibration password.
    env("MOSKTRACE", "G");
    ASSERT_EQ(read_run_settings(), 0);
    trace_dutio("DutWrite()", ":PASSWORD JUNIPER;LONGCONSTANT:AT 4108, 547");
    EXPECT_NE(message_window().find(":PASSWORD *******;LONGCONSTANT:AT 4108, 547"), std::string::npos)
        << message_window();
    EXPECT_EQ(message_window().find("JUNIPER"), std::string::npos);
    EXPECT_EQ(mask_password("password oak7"), "password ****");
    EXPECT_EQ(mask_password("HEADER OFF"), "HEADER OFF");

    env("MOSKTRACE", "G");
    ASSERT_EQ(read_run_settings(), 0);
    const std::string data = std::string(70, 'A') + std::string(20, 'B');
    trace_dutio("DutRead()", data.c_str());
    const std::string shown = message_window();
    EXPECT_NE(shown.find("DUT I/O FUNCTION ->   'DutRead()'"), std::string::npos);
    EXPECT_NE(shown.find(std::string(70, 'A') + "BBBBBB "), std::string::npos);
    EXPECT_EQ(shown.find("BBBBBBB"), std::string::npos);
}

TEST_F(RunSettingsTest, CalibrationFileFillsInfoSixToNine) {
    const std::string long_line(60, 'L');
    file("cal_cfg", "LAB ONE\r\nTRACEABLE\n" + long_line + "\nFOURTH\nFIFTH\nSIXTH\n");
    EXPECT_EQ(read_run_settings(), 0);
    EXPECT_EQ(g_run.info[6], "LAB ONE");
    EXPECT_EQ(g_run.info[7], "TRACEABLE");
    EXPECT_EQ(g_run.info[8], std::string(49, 'L'));
    EXPECT_EQ(g_run.info[9], "FOURTH");
    EXPECT_EQ(g_run.info[10], "");

    reset_globals();
    file("other.cal", "ONLY LINE");
    env("MOSKCALFAC", "other.cal");
    EXPECT_EQ(read_run_settings(), 0);
    EXPECT_EQ(g_run.info[6], "ONLY LINE");
    EXPECT_EQ(g_run.info[7], "");
}

TEST_F(RunSettingsTest, MissingCalibrationFileIsNoError) {
    env("MOSKCALFAC", "nowhere");
    EXPECT_EQ(read_run_settings(), 0);
    EXPECT_FALSE(error_pending());
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(g_run.info[i], "");
}

TEST_F(RunSettingsTest, StationSerialNumberFromSysnCfg) {
    env("MOSKFILES", "C:\\KOVMOSK\\FILES");
    read_run_settings();
    file("sysn_cfg", "# stations\n\n   2 SN-TWO\n1\n  1 SN-ONE extra\n1 SN-LATER\n");
    g_run.station_number = 1;
    EXPECT_EQ(read_sysn_cfg(), 0);
    EXPECT_EQ(g_run.info[5], "SN-ONE");

    g_run = RunInfo{};
    g_run.station_number = 1;
    file("sysn_cfg", "#1 SN-COMMENT\n2 SN-TWO\n");
    EXPECT_EQ(read_sysn_cfg(), 0);
    EXPECT_EQ(g_run.info[5], "");

    // A line longer than the 79 characters read is still one line: the tail
    // of a long comment is no station's line.
    g_run = RunInfo{};
    g_run.station_number = 1;
    file("sysn_cfg", "# " + std::string(77, '-') + " 1 SN-FROM-COMMENT\n" +
                         "2 " + std::string(90, 'X') + " 1 SN-FROM-TAIL\n1 SN-ONE\r\n");
    EXPECT_EQ(read_sysn_cfg(), 0);
    EXPECT_EQ(g_run.info[5], "SN-ONE");

    // A station number past 16 bits is refused with a message, not wrapped
    // onto station 1.
    g_run = RunInfo{};
    g_run.station_number = 1;
    file("sysn_cfg", "4294967297 SN-WRAPPED\n65537 SN-WRAPPED\n1 SN-ONE\n");
    keys().add(plat::keys::RETURN);
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(read_sysn_cfg(), 0);
    EXPECT_EQ(g_run.info[5], "SN-ONE");
    EXPECT_TRUE(saw("MOSK ERROR-> SYSN_CFG STATION NUMBER <4294967297> IS OUT OF RANGE"));
    EXPECT_TRUE(saw("MOSK ERROR-> SYSN_CFG STATION NUMBER <65537> IS OUT OF RANGE"));

    std::filesystem::remove(drives.host("KOVMOSK/FILES/sysn_cfg"));
    clear_error();
    EXPECT_EQ(read_sysn_cfg(), 0);
    EXPECT_TRUE(error_pending());
    EXPECT_EQ(last_error(), "CAN'T OPEN sysn_cfg ");
}

TEST_F(RunSettingsTest, SystemErrorShowsOnceThenTheDefaultText) {
    post_error("MOSK ERROR-> FIRST");
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(system_error(), -1);
    EXPECT_TRUE(saw("MOSK SYSTEM ERROR"));
    EXPECT_TRUE(saw("MOSK ERROR-> FIRST"));
    const size_t shown = screens().size();
    // Nothing new was posted: nothing is shown, no key is read.
    EXPECT_EQ(system_error(), -1);
    EXPECT_EQ(screens().size(), shown);
    clear_error();
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(system_error(), -1);
    EXPECT_NE(last_screen().find("ERROR STRING IS NOT SET"), std::string::npos);
    EXPECT_EQ(last_error(), "ERROR STRING IS NOT SET");
}

TEST(Revisions, ApplicationRevisionFromItsHeader) {
    g_run.appl_revision.clear();
    EXPECT_EQ(get_appl_revision(), 0);
    EXPECT_EQ(g_run.appl_revision, "1.0");
    EXPECT_EQ(header_revision("$Header: report.c 4.12 1993/05/01 12:00:00 kv Exp $"), "4.12");
    EXPECT_EQ(header_revision("$Revision: 1.1 $"), std::nullopt);
}

}  // namespace
