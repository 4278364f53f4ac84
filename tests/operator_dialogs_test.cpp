// The operator's dialogs of the executive on the in-memory screen: the clock
// check at start-up and the settings screen with its change menus.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keyasm.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_chg_control.h"
#include "executive/os_env.h"
#include "executive/os_sel_mode.h"
#include "executive/states.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "tests/scenario.h"

namespace {

using namespace mosk_test;
namespace K = plat::keys;

class Dialogs : public Scenario {
protected:
    Dialogs() {
        printer_.unset();
        reset_sequence_state();
        plat::printer_close();
    }
    ~Dialogs() override {
        plat::clock_set(host_now());
        reset_sequence_state();
        plat::printer_close();
    }
    // The console with the keyboard hook in place, so the soft keys deliver
    // their codes.
    void open() {
        open_console();
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
    }
    EnvGuard printer_{"MOSKPRINTDEV"};
    static plat::DateTime host_now() {
        std::time_t t = std::time(nullptr);
        std::tm tm = *std::localtime(&t);
        plat::DateTime d;
        d.year = tm.tm_year + 1900;
        d.month = tm.tm_mon + 1;
        d.day = tm.tm_mday;
        d.hour = tm.tm_hour;
        d.minute = tm.tm_min;
        d.second = tm.tm_sec;
        return d;
    }
};

TEST_F(Dialogs, ClockCheckSetsTheProgramClockOncePerRun) {
    open();
    keys().add(K::F7).text("12/31/1979\n");  // refused
    keys().text("\n");                       // NEW DATE IS NOT VALID
    keys().text("2/30/1992\n");              // valid by its fields; the clock refuses the day
    keys().text("\n");                       // NEW DATE IS NOT VALID, asked again
    keys().text("04/31/2025\n");
    keys().text("\n");
    keys().text("03/04/2025xyz\n");          // trailing junk
    keys().text("\n");
    keys().text("\n");                       // no change after all
    keys().add(K::F7).text("7/4/1994\n");
    keys().add(K::F8).text("24:00:00\n");  // refused
    keys().text("\n");                     // NEW TIME IS NOT VALID
    keys().text("13:45:30\n");
    keys().add(K::F8).text("\n");  // RETURN alone changes nothing
    keys().text("\n");             // the date and time are right
    EXPECT_EQ(check_pc_clock(), 0);

    EXPECT_TRUE(saw("Verify date/time; Press F7 to reset the date,"));
    EXPECT_TRUE(saw("ENTER NEW DATE IN THE FORMAT \"mm/dd/yyyy\"."));
    EXPECT_TRUE(saw("NEW DATE IS NOT VALID"));
    EXPECT_TRUE(saw("NOTE: THIS IS A 24 HOUR TIME."));
    EXPECT_TRUE(saw("NEW TIME IS NOT VALID"));
    EXPECT_TRUE(saw("PC Date:  07/04/1994"));
    EXPECT_TRUE(saw("PC Time:  13:45:3"));
    EXPECT_TRUE(saw("RESET"));
    plat::DateTime now = plat::clock_now();
    EXPECT_EQ(now.year, 1994);
    EXPECT_EQ(now.month, 7);
    EXPECT_EQ(now.day, 4);
    EXPECT_EQ(now.hour, 13);
    EXPECT_EQ(now.minute, 45);
    // The soft keys are taken down again.
    EXPECT_EQ(plat::wk::row_text(22).find("RESET"), std::string::npos);
    // The host's clock never moved.
    std::time_t host = std::time(nullptr);
    EXPECT_GT(std::localtime(&host)->tm_year + 1900, 2000);

    // A second check in the same run asks nothing (no keys are left).
    EXPECT_EQ(check_pc_clock(), 0);
}

TEST_F(Dialogs, ChangeMenusSetTheRunSettings) {
    env("MOSKPRINTDEV", "OFF");  // the printer is switched off
    open();
    g_loop_spec = LoopSpec{3, -1, 0};
    keys().add(K::F7).text("2\n14\n");  // MOSKTRACE: GOL
    keys().add(K::F7).text("3\n2\n");   // MOSKHARDCOPY: NORMAL, but no printer
    keys().text("\n");                  // PRINTER UNAVAILABLE
    keys().add(K::F7).text("5\n3\n");   // MOSKFAIL: CONTINUE
    keys().add(K::F7).text("4\n4\n");   // MOSKLEEP: 3
    keys().add(K::F7).text("6\n4\n");   // MOSKLOG: DEBUG
    keys().add(K::F7).text("1\n");      // NO CHANGES
    keys().text("\n");                  // leave the screen
    settings_screen();

    EXPECT_TRUE(g_trace.gpib);
    EXPECT_TRUE(g_trace.monitor);
    EXPECT_TRUE(g_trace.log);
    EXPECT_FALSE(g_trace.driver);
    EXPECT_EQ(g_settings.trace, "GOL");  // the value, without the menu's blank
    EXPECT_TRUE(saw("PRINTER UNAVAILABLE"));
    EXPECT_TRUE(saw("MOSKHARDCOPY IS BEING SET TO OFF"));
    EXPECT_EQ(g_settings.hardcopy, "OFF");
    EXPECT_EQ(FailMode, FAIL_CONTINUE);
    EXPECT_EQ(g_settings.fail, "CONTINUE");
    EXPECT_EQ(g_loop_spec.action, FAIL_CONTINUE);  // the run's action follows
    EXPECT_EQ(g_loop_spec.count, 3);
    EXPECT_EQ(g_settings.leep, "3");
    EXPECT_EQ(g_settings.trace_wait, 3);
    EXPECT_EQ(LogMode, LOG_DEBUG);
    EXPECT_EQ(g_settings.log, "DEBUG");
    EXPECT_TRUE(saw("SELECT THE VARIABLE YOU WISH TO CHANGE"));
    EXPECT_TRUE(saw("SELECT THE NEW VALUE FOR MOSKTRACE"));
    EXPECT_TRUE(saw("18. GOLD"));
    // The screen shown last holds every new value.
    const std::string last = last_screen();
    for (const char* t :
         {"* MOSKLOG   : DEBUG         * MOSKTRACE: GOL",
          "* MOSKLEEP  : 3             * MOSKHARDCOPY: OFF", "* MOSKFAIL : CONTINUE",
          "PRINTER STATUS: UNAVAILABLE", "MOSKFILES : NOT SET"})
        EXPECT_NE(last.find(t), std::string::npos) << t << "\n" << last;
}

TEST_F(Dialogs, HardcopyNeedsThePrinterOnLine) {
    open();                             // the default printer: a spool file on the drive tree
    keys().add(K::F7).text("3\n3\n");   // MOSKHARDCOPY: FAIL
    keys().add(K::F7).text("4\n11\n");  // MOSKLEEP: 10
    keys().text("\n");
    settings_screen();
    EXPECT_EQ(g_settings.hardcopy, "FAIL");
    EXPECT_FALSE(saw("PRINTER UNAVAILABLE"));
    EXPECT_TRUE(saw("PRINTER STATUS: ON-LINE"));
    EXPECT_EQ(g_settings.trace_wait, 10);
    EXPECT_EQ(g_settings.leep, "10");
    EXPECT_NE(last_screen().find("* MOSKLEEP  : 10            * MOSKHARDCOPY: FAIL"),
              std::string::npos)
        << last_screen();
}

}  // namespace
