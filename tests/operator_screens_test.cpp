// The operator's screens as a technician meets them: help from each screen
// and back, the name question, the signal box, menu columns.
#include <gtest/gtest.h>

#include <csignal>

#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_chg_control.h"
#include "executive/os_endmenu.h"
#include "executive/os_interrupt.h"
#include "executive/os_main.h"
#include "executive/os_pctime.h"
#include "help/help.h"
#include "platform/clock.h"
#include "tests/scenario.h"

using namespace mosk_test;
namespace K = plat::keys;
namespace wk = plat::wk;

namespace {

class Screens : public Scenario {
protected:
    Screens() {
        station_files();
        reset_clock_check();
    }
    ~Screens() override { reset_clock_check(); }
    void open() {
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        open_console();
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
        set_help_handler(help_at_question);
        set_help_topic(g_help_topic);  // as at start-up
    }
    // F1 at the screen as it stands, a look at the viewer, EXIT: the screen
    // must be back exactly as it was.
    void help_here(const std::string& topic) {
        auto before = std::make_shared<std::string>();
        keys().then([before] { *before = wk::screen_dump(); });
        keys().add(K::F1);
        keys().then([topic] {
            EXPECT_NE(wk::screen_dump().find("HELP TOPIC: " + topic), std::string::npos)
                << wk::screen_dump();
        });
        keys().add(K::F1);  // EXIT
        keys().then([before] { EXPECT_EQ(wk::screen_dump(), *before); });
    }
};

}  // namespace

TEST_F(Screens, HelpAtTheNameQuestionComesBackToItWithoutATitle) {
    unenv("USER");
    open();
    keys().text("ab");
    help_here("Introduction to Help");
    keys().then([] { EXPECT_EQ(wk::text_at(6, 1, 78), std::string(78, ' ')); });
    keys().text("c\n");
    get_operator_name();
    EXPECT_EQ(g_run.operator_name, "ABC");
}

TEST_F(Screens, HelpAtTheInterruptMenuTheSettingsAndTheDatePromptComesBackThere) {
    open();
    MainState = STATE_SELECT_DUT;
    help_here("Interrupt menu");
    keys().text("6\n");  // the settings screen
    help_here("Display Control Var.");
    keys().add(K::F7);   // its change menu
    help_here("Change Control Var.");
    keys().text("1\n");  // NO CHANGES
    keys().text("\n");   // leave the settings screen
    keys().then([] {
        EXPECT_NE(wk::screen_dump().find("THESE ARE THE INTERRUPT SELECTIONS:"), std::string::npos);
    });
    keys().text("1\n");  // RETURN <RE-RUN>
    EXPECT_EQ(interrupt_menu(END_OPERATOR_INTERRUPT), STATE_SELECT_DUT);

    keys().add(K::F7);
    keys().then([] {
        // The date question stands alone: the check's own lines are gone.
        const std::string s = wk::screen_dump();
        EXPECT_NE(s.find("ENTER NEW DATE IN THE FORMAT"), std::string::npos);
        EXPECT_EQ(s.find("Verify date/time"), std::string::npos);
    });
    help_here("Setting system time");
    keys().text("7/4/1994\n");
    keys().text("\n");
    EXPECT_EQ(check_pc_clock(), 0);
    EXPECT_EQ(plat::clock_now().year, 1994);
    plat::clock_set_date(2026, 1, 1);
}

TEST_F(Screens, HelpAtTheSequenceCompletedMenuIsAboutThatMenu) {
    open();
    set_help_topic("Sequence mode");  // an earlier screen's
    help_here("Sequence completed");
    keys().text("2\n");  // RE-RUN SEQUENCE
    EXPECT_EQ(completed_menu(), STATE_START_SEQUENCE);
}

TEST_F(Screens, TheNameQuestionTakesOnlyWhatCanBeANameAndSaysWhyItRefuses) {
    unenv("USER");
    open();
    const int beeps = beep_count();
    keys().add({'J', 0x94 /* o umlaut */, 'r', 'g', 0x15 /* Ctrl-U */, ';'});
    keys().then([] { EXPECT_EQ(wk::text_at(19, 9, 10), "Jrg       "); });
    for (int i = 0; i < 4; ++i) keys().add(K::BACKSPACE);  // three typed, one beep
    keys().text("\n");  // empty
    keys().then([] { EXPECT_NE(wk::text_at(6, 1, 78).find("A NAME IS NEEDED"), std::string::npos); });
    keys().text("ELEVENCHARS\n");
    keys().then([] {
        EXPECT_NE(wk::text_at(6, 1, 78).find("MORE THAN TEN CHARACTERS"), std::string::npos);
    });
    keys().text("Jorg\n");
    get_operator_name();
    EXPECT_EQ(g_run.operator_name, "JORG");
    EXPECT_EQ(beep_count(), beeps + 3 + 1 + 2);
    EXPECT_EQ(wk::text_at(6, 1, 78), std::string(78, ' '));
    for (const std::string& s : screens()) {
        EXPECT_EQ(s.find('\x94'), std::string::npos);
        EXPECT_EQ(s.find('\x15'), std::string::npos);
    }
}

TEST_F(Screens, SignalBoxTakesThePromptOfTheScreenBeneath) {
    open();
    show_prompt("ENTER SELECTION NUMBER:");
    keys().then([] {
        EXPECT_NE(wk::screen_dump().find("SIGNAL NUMBER-> 10"), std::string::npos);
        EXPECT_EQ(wk::row_text(19).find("ENTER SELECTION NUMBER:"), std::string::npos);
    });
    keys().text("\n");
    fault_handler(SIGUSR1);
    plat::critical_reset();
}

TEST_F(Screens, MenuChoicesStayInTheirColumnAndShowControlBytesAsMarks) {
    open();
    Items items;
    items.push_back("VDX540_WITH_OPTION_PAC1");
    items.push_back("BROKEN\nNAME\x07");
    for (int i = 3; i <= 12; ++i) items.push_back("DUT" + std::to_string(i));
    items[10] = "VDX5410_LONG_NAME_THAT_GOES_ON";
    set_choices(items, {});
    show_choices(0, 0);
    // Two columns of six from row 1, text at 17 and 41 of the message window
    // (screen row 9, columns 18 and 42).
    EXPECT_EQ(wk::text_at(9, 18, 24), "1.VDX540_WITH_OPTION_PA ");
    EXPECT_EQ(wk::text_at(10, 18, 17), "2.BROKEN?NAME?   ");
    EXPECT_EQ(wk::text_at(9, 42, 37), "7.DUT7                               ");
    EXPECT_EQ(wk::text_at(13, 42, 37), "11.VDX5410_LONG_NAME_THAT_GOES_ON    ");
    for (int r = 8; r <= 18; ++r) {
        EXPECT_EQ(wk::char_at(r, 0), 186) << r;
        EXPECT_EQ(wk::char_at(r, 79), 186) << r;
    }
}
