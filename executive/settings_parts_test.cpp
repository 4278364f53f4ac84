// The operator dialogs' rules that need no keyboard: the clock check's date
// and time answers, the printer status texts, the settings screen lines.
#include <gtest/gtest.h>

#include "executive/globals.h"
#include "executive/os_chg_control.h"
#include "executive/os_env.h"
#include "executive/os_pctime.h"
#include "platform/clock.h"
#include "platform/printer.h"

TEST(ClockCheck, DateAnswers) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"2/30/1992", true}, {"12/31/1979", false}, {"1/1/1980", true},    {"12/31/2099", true},
        {"1/1/2100", false}, {"13/1/1990", false},  {"0/10/1990", false},  {"5/32/1990", false},
        {"5/0/1990", false}, {"5/17", false},       {"may 5 1990", false}, {"05/17/1994 x", false},
        {"03/04/2025xyz", false}, {"03/04/2025  ", true},
    };
    int m, d, y;
    for (const auto& c : cases) EXPECT_EQ(parse_new_date(c.text, &m, &d, &y), c.valid) << c.text;
    ASSERT_TRUE(parse_new_date("7/4/1994", &m, &d, &y));
    EXPECT_EQ(m, 7);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(y, 1994);
}

TEST(ClockCheck, TimeAnswers) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"0:0:0", true},     {"23:59:59", true},  {"24:00:00", false}, {"12:60:00", false},
        {"12:00:60", false}, {"-1:00:00", false}, {"12:30", false},    {"noon", false},
    };
    int h, mi, s;
    for (const auto& c : cases) EXPECT_EQ(parse_new_time(c.text, &h, &mi, &s), c.valid) << c.text;
}

TEST(ClockCheck, SettingTheDateMovesOnlyTheProgramClock) {
    // A day the month does not have is refused, as DOS refused it.
    plat::DateTime before = plat::clock_now();
    EXPECT_FALSE(set_dos_date(1992, 2, 30));
    EXPECT_EQ(plat::clock_now().year, before.year);
    EXPECT_TRUE(set_dos_date(1992, 2, 29));
    plat::DateTime now = plat::clock_now();
    EXPECT_EQ(now.year, 1992);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 29);
    std::time_t host = std::time(nullptr);
    EXPECT_GT(std::localtime(&host)->tm_year + 1900, 2000);  // the host keeps its date
    set_dos_date(before.year, before.month, before.day);
}

TEST(PrinterStatus, TextsOfTheStatusByte) {
    struct Case {
        uint8_t status;
        std::optional<std::string> text;
    } cases[] = {
        {0x90, "ON-LINE"},     {0x18, "OFF-LINE"},    {0x98, "OFF-LINE"},
        {0x80, "UNAVAILABLE"}, {0xD0, "UNAVAILABLE"}, {0x30, "UNAVAILABLE"},
        {0x00, "UNAVAILABLE"}, {0x10, std::nullopt},  {0x50, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(printer_status_text(c.status), c.text) << int(c.status);
}

TEST(SettingsScreen, LinesShowTheSettingsAndCutAtSixtyTwo) {
    g_moskfiles_set = false;
    g_run.sequence_display = "VDX540.CAL";
    g_run.sequence_revision = "1.4";
    g_run.info[INFO_CONTROL_REVISION] = "1.4";
    g_run.test_revision.clear();
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    g_settings.print = "";  // MOSKPRINT set to nothing: shown as it is
    g_settings.fail = "ABORT";
    g_settings.log = "DEBUG";
    g_settings.trace = "GOL";
    g_settings.leep = "3";
    g_settings.hardcopy = std::string(70, 'H');
    ::setenv("MOSKPRINTDEV", "OFF", 1);
    plat::printer_close();
    Lines l = settings_lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[2], "  MOSKFILES : NOT SET");
    EXPECT_EQ(l[3], "  DALOG PATH: \\kovmosk\\VDX540\\B012345.DLF");
    // Run information not known yet shows empty; only an absent setting is NOT SET.
    EXPECT_EQ(l[4], "  TEST RCS  :                 CONTROL RCS  : 1.4          ");
    EXPECT_EQ(l[5], "  SEQUENCE  : VDX540.CAL      SEQ. RCS : 1.4");
    EXPECT_EQ(l[6], "  MOSKPRINT :               * MOSKFAIL : ABORT");
    EXPECT_EQ(l[7], "* MOSKLOG   : DEBUG         * MOSKTRACE: GOL");
    EXPECT_EQ(l[8].size(), 62u);
    EXPECT_EQ(l[8].substr(0, 40), "* MOSKLEEP  : 3             * MOSKHARDCO");
    EXPECT_EQ(l[9], "  PRINTER STATUS: UNAVAILABLE");
    EXPECT_EQ(l[10], "  ");
    ::unsetenv("MOSKPRINTDEV");
    plat::printer_close();
}

TEST(SettingsScreen, IdentificationFromItsRevisionWordOn) {
    EXPECT_EQ(from_revision_word("$Header: os_main.c 1.7 1994/03/02 10:11:12 jk Exp $"),
              "1.7 1994/03/02 10:11:12 jk Exp $");
    EXPECT_EQ(from_revision_word("$Header: only"), "");
}
