// A station for tests of the data log, the printed log and the reports: a
// temporary drive tree, the console on the in-memory screen (every wait for
// a key is answered with RETURN unless a test scripts its own), a unit and a
// run in RunInfo, the program clock at a date-time of the test's choosing,
// and the printer as a spool file on the drive tree.
//
//   class MyTest : public LogFixture {};
//   TEST_F(MyTest, Something) {
//       at(2025, 1, 3, 10, 15, 0);
//       ASSERT_EQ(logsh(), 0);
//       ...
//       EXPECT_EQ(dlf(), "SQHDR (\n...");
//   }
#pragma once

#include <string>

#include "config/config.h"
#include "datalog/datalog.h"
#include "datalog/log_state.h"
#include "datalog/report.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_sel_mode.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tests/scenario.h"

class LogFixture : public mosk_test::Scenario {
protected:
    LogFixture() {
        for (const char* name : {"MOSKPRINTDEV", "DEBUG"}) {
            guards_.push_back(std::make_unique<mosk_test::EnvGuard>(name));
            guards_.back()->unset();
        }
        saved_clock_ = plat::clock_now();
        saved_fast_ = plat::fast_clock();
        plat::set_fast_clock(true);  // waits pass at once
        log_reset();
        plat::printer_close();
        free_inventory();
        restore_device_hooks();
        forget_sequence_open();
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.dut_name = "VDX540";
        g_run.dut_serial = "B012345";
        g_run.sequence_display = "VDX540.CAL";
        g_run.sequence_name = "CAL";
        g_run.sequence_revision = "1.5";
        g_run.station_name = "PC";
        g_run.station_number = 1;
        g_run.operator_name = "TESTER";
        g_run.appl_revision = "1.0";
        g_run.inventory_revision = "1.1";
        TestMode = TESTMODE_FULL;
        keys().responder = [](const std::string&, plat::ScriptedKeys& k) {
            k.add(plat::keys::RETURN);
        };
        open_console();
        at(2025, 1, 3, 10, 15, 0);
    }
    ~LogFixture() override {
        log_reset();
        plat::printer_close();
        free_inventory();
        forget_sequence_open();
        restore_device_hooks();
        set_run_start_time("");
        TestMode = -1;
        plat::set_fast_clock(saved_fast_);
        plat::clock_set(saved_clock_);
    }

    // The program clock stands at this date and time (it runs on from there).
    static void at(int year, int month, int day, int hour, int minute, int second) {
        plat::DateTime t;
        t.year = year;
        t.month = month;
        t.day = day;
        t.hour = hour;
        t.minute = minute;
        t.second = second;
        plat::clock_set(t);
    }

    // The unit's data-log file as it stands.
    std::string dlf(const std::string& serial = "B012345") const {
        return drives.read("KOVMOSK/VDX540/" + serial + ".DLF");
    }
    // What the station printer received.
    std::string printed() const { return drives.read("KOVMOSK/SPOOL/LPT1.PRN"); }

    // The station's inventory from a g_config text (blocks of station 1).
    void inventory(const std::string& blocks) {
        file("g_config", "GVERSION \"$Revision: 1.1 $\"\n" + blocks);
        ASSERT_EQ(read_g_config(), 0) << last_error();
    }
    // The entry of a class and unit.
    static InstrEntry* entry(const char* name, int unit) {
        for (InstrEntry* e = inventory_head(); e; e = e->next)
            if (InstrEntry::text(e->name) == std::string(name) && e->unit == unit) return e;
        return nullptr;
    }
    static InstrEntry* inventory_head() { return ::inventory(); }

private:
    std::vector<std::unique_ptr<mosk_test::EnvGuard>> guards_;
    plat::DateTime saved_clock_;
    bool saved_fast_ = false;
};
