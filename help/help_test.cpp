// The help viewer on the in-memory screen with topic files of the tests' own.
#include "help/help.h"

#include <gtest/gtest.h>

#include <csignal>

#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "console/os_display_pcx.h"
#include "executive/os_err.h"
#include "platform/brk.h"
#include "platform/picture.h"
#include "tests/scenario.h"

using namespace mosk_test;
namespace K = plat::keys;
namespace wk = plat::wk;

namespace {

// Text in the message window (rows 8-18 of the screen), row r, from column c.
std::string msg(int r, int c = 0, int len = 76) { return wk::text_at(8 + r, 1 + c, len); }
std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
std::string stripped(std::string s) {
    s = trimmed(s);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}
// The label of soft key k (its first label line), trimmed.
std::string key_label(int k) { return stripped(wk::text_at(22, 1 + (k - 1) * 10, 8)); }
std::string title() { return wk::text_at(6, 1, 78) + "\n" + wk::text_at(7, 1, 78); }

std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

class Help : public Scenario {
protected:
    Help() { plat::pic::memory_reset(); }
    ~Help() override { plat::pic::memory_reset(); }

    // The index and the help files, then the console with the hook.
    void open(const std::string& index) {
        file("system.idx", index);
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        open_console();
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
        set_help_handler(help_at_question);
    }
    // Shows the topic in the viewer until EXIT.
    void view(const std::string& topic) {
        ASSERT_EQ(set_help_topic(topic), 0) << last_error();
        help_loop();
    }
    // Runs `check` when the viewer waits for its next key.
    void at_next_key(std::function<void()> check) { keys().then(std::move(check)); }
};

constexpr const char* kIndex =
    "# topics\n"
    "\"Introduction to Help\" INTRO\n"
    "\"Long\"                 LONG\n"
    "\"Other\"                OTHER\n"
    "\n"
    "   # an indented comment\n";

}  // namespace

// ---- Index files and topics ----

TEST_F(Help, TopicListHoldsTheDutEntriesBeforeTheSystemEntriesEachInReverse) {
    file("VDX540.idx", "\"Alpha\" A1\n\"Beta\" B1\n");
    file("VDX520.idx", "\"Gamma\" G1\n");
    open(kIndex);
    EXPECT_EQ(topic_names(), (std::vector<std::string>{"Other", "Long", "Introduction to Help"}));
    ASSERT_EQ(load_topic_index("VDX540"), 0);
    EXPECT_EQ(topic_names(),
              (std::vector<std::string>{"Beta", "Alpha", "Other", "Long", "Introduction to Help"}));
    ASSERT_EQ(set_help_topic("Alpha"), 0);
    // Another device type replaces the DUT's part; the current topic that
    // was one of them is gone, not left pointing at freed memory.
    ASSERT_EQ(load_topic_index("VDX520"), 0);
    EXPECT_EQ(topic_names(), (std::vector<std::string>{"Gamma", "Other", "Long", "Introduction to Help"}));
    EXPECT_EQ(current_topic(), "");
    EXPECT_EQ(topic_file("Gamma"), "G1");
}

TEST_F(Help, IndexFaultsArePostedWithTheFileName) {
    open(kIndex);
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"\"123456789012345678901\" TOOLONG\n", "HELP ERROR-> TOPIC NAME TOO LONG IN BAD.idx FILE."},
        {"\"No file name\"\n", "HELP ERROR-> BAD TOPIC ENTRY IN BAD.idx FILE"},
        {"\"Unclosed FILE\n", "HELP ERROR-> BAD TOPIC ENTRY IN BAD.idx FILE"},
    };
    for (const Case& c : cases) {
        file("BAD.idx", c.text);
        EXPECT_EQ(load_topic_index("BAD"), -1) << c.text;
        EXPECT_EQ(last_error().substr(0, std::string(c.message).size()), c.message) << c.text;
    }
    // Twenty characters are a name.
    file("BAD.idx", "\"12345678901234567890\" OK\n");
    EXPECT_EQ(load_topic_index("BAD"), 0);
    EXPECT_EQ(load_topic_index("NONE"), -1);
    EXPECT_EQ(last_error(), "HELP ERROR-> CAN'T OPEN NONE.idx FILE");
    EXPECT_EQ(set_help_topic("nowhere"), -1);
    EXPECT_EQ(last_error(), "HELP ERROR-> TOPIC (nowhere) IS NOT IN THE TOPIC LIST");
    // Names are compared exactly.
    EXPECT_EQ(set_help_topic("introduction to help"), -1);
}

// ---- Pages ----

TEST_F(Help, TwentyFiveLinesArePagesOfTenTenAndFive) {
    file("LONG.hlp", "#t \"Long\"\n" + numbered(1, 25));
    open(kIndex);
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "line 1");
        EXPECT_EQ(trimmed(msg(9)), "line 10");
        EXPECT_EQ(key_label(6), "");         // nothing above the first page
        EXPECT_EQ(key_label(7), "SCROLL");   // more below
        EXPECT_EQ(key_code(6), 0);
    });
    keys().text("D");
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "line 11");
        EXPECT_EQ(trimmed(msg(9)), "line 20");
        EXPECT_EQ(key_label(6), "SCROLL");
    });
    keys().text("D");
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "line 21");
        EXPECT_EQ(trimmed(msg(4)), "line 25");
        EXPECT_EQ(trimmed(msg(5)), "");
        EXPECT_EQ(key_label(7), "");  // the last page
    });
    keys().text("D");  // down from the last page shows it again
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "line 21"); });
    keys().text("U");  // back to the exact start of the page before
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "line 11"); });
    keys().text("U");
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "line 1"); });
    const int beeps = beep_count();
    keys().text("U");  // nothing above: a beep, nothing else
    keys().text("E");
    view("Long");
    EXPECT_EQ(beep_count(), beeps + 1);
    EXPECT_FALSE(saw("INTERNAL FAILURE"));
}

TEST_F(Help, TextRulesHighlightTabsAndTheDollarMark) {
    const std::string eighty(80, 'x');
    const std::string seventy_six(76, 'y');
    file("OTHER.hlp", "#t \"Other\"\n" + eighty + "\n" + seventy_six + "\n" +
                          "a\tb\n" + "plain \\Hbold\\H plain\n" + "\\Hall\nstill\\H not\n" +
                          "\x01\x08" "ctl\n" + std::string(68, 't') + "\tmore\n" + "\\H" + eighty +
                          "\\H\n" + "after\n");
    open(kIndex);
    at_next_key([] {
        EXPECT_EQ(msg(0, 0, 75), std::string(75, 'x'));
        EXPECT_EQ(msg(0, 75, 1), "$");
        EXPECT_EQ(msg(1, 0, 76), std::string(76, 'y'));  // exactly 76: whole
        EXPECT_EQ(trimmed(msg(2)), "a        b");         // the tab advances 8 columns
        EXPECT_EQ(trimmed(msg(3)), "plain bold plain");    // the pair is not shown
        EXPECT_EQ(wk::attr_at(8 + 3, 1 + 0), char_color());
        EXPECT_EQ(wk::attr_at(8 + 3, 1 + 6), high_color());
        EXPECT_EQ(wk::attr_at(8 + 3, 1 + 11), char_color());
        // A highlight runs on into the next line until its pair.
        EXPECT_EQ(wk::attr_at(8 + 5, 1 + 0), high_color());
        EXPECT_EQ(wk::attr_at(8 + 5, 1 + 7), char_color());
        // Control characters do not move the cursor: each shows as a mark.
        EXPECT_EQ(trimmed(msg(6)), "??ctl");
        // A tab that fills the line to its end with more to come: the mark.
        EXPECT_EQ(msg(7, 68, 8), "       $");
        // A highlight pair past the mark still ends the highlight.
        EXPECT_EQ(msg(8, 75, 1), "$");
        EXPECT_EQ(wk::attr_at(8 + 8, 1 + 0), high_color());
        EXPECT_EQ(wk::attr_at(8 + 9, 1 + 0), char_color());
    });
    keys().text("E");
    view("Other");
}

TEST_F(Help, PictureLineEndsThePageAndIsAPageOfItsOwn) {
    file("OTHER.hlp", "#t \"Other\"\none\ntwo\nthree\n#G \"PIC.PCX\"\nfour\nfive\n");
    // A two-colour picture (display type 4) as a tool of our own would make.
    std::string pcx(128, '\0');
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 1, pcx[65] = 1;
    pcx[8] = static_cast<char>(639 & 255), pcx[9] = static_cast<char>(639 >> 8);
    pcx[10] = static_cast<char>(299 & 255), pcx[11] = static_cast<char>(299 >> 8);
    pcx[66] = 80;
    for (int i = 0; i < 300; ++i) pcx += "\xFF\xFF\xD1\xFF";  // 63 + 17 bytes of white a line
    file("PIC.PCX", pcx);
    open(kIndex);
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "one");
        EXPECT_EQ(trimmed(msg(2)), "three");
        EXPECT_EQ(trimmed(msg(3)), "");
        EXPECT_EQ(plat::pic::memory_record().shown, 0);
    });
    keys().text("D");
    keys().text(" ");  // the picture stands until a key
    at_next_key([] {
        // Shown with display type 5, then on down without a key.
        EXPECT_EQ(plat::pic::memory_record().shown, 1);
        EXPECT_EQ(plat::pic::memory_record().type, 5);
        EXPECT_EQ(plat::pic::memory_record().frame.width, 640);
        EXPECT_EQ(plat::pic::memory_record().frame.height, 480);
        EXPECT_EQ(plat::pic::memory_record().frame.at(0, 0), (plat::pcx::Rgb{255, 255, 255}));
        EXPECT_FALSE(plat::pic::memory_record().in_graphics);
        EXPECT_EQ(trimmed(msg(0)), "four");
        EXPECT_EQ(key_label(7), "");
    });
    keys().text("U");
    keys().text(" ");  // going up, the picture again, then the page before it
    at_next_key([] {
        EXPECT_EQ(plat::pic::memory_record().shown, 2);
        EXPECT_EQ(trimmed(msg(0)), "one");
    });
    keys().text("E");
    view("Other");
}

TEST_F(Help, PictureAtTheEndOrTheTopStopsTheContinuation) {
    file("OTHER.hlp", "#t \"Other\"\n#g \"MISSING.PCX\"\ntext\n#g \"MISSING.PCX\"\n");
    open(kIndex);
    keys().text("\n");  // the missing picture: a system error, the text goes on
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "text"); });
    keys().text("D");
    keys().text("\n");
    at_next_key([] { EXPECT_NE(msg(4).find("END OF HELP FILE ENCOUNTERED"), std::string::npos); });
    keys().text("U");
    keys().text("U");
    keys().text("\n");
    at_next_key([] { EXPECT_NE(msg(4).find("TOP OF HELP FILE ENCOUNTERED"), std::string::npos); });
    keys().text("E");
    view("Other");
    EXPECT_TRUE(saw("CAN'T OPEN MISSING.PCX"));
}

// ---- Title, topics and soft keys ----

TEST_F(Help, TitleNamesTheTopicThePreviousAndTheNext) {
    file("INTRO.hlp", "#t \"Introduction to Help\"\n#n \"Other\"\n#k words\nintro text\n");
    file("OTHER.hlp", "#t \"Other\"\nother text\n");
    open(kIndex);
    at_next_key([] {
        EXPECT_NE(title().find(" HELP TOPIC: Introduction to Help        PREVIOUS: none"),
                  std::string::npos)
            << title();
        EXPECT_NE(title().find(" NEXT: Other"), std::string::npos);
        EXPECT_EQ(key_label(2), "");  // HELP INTRO on the introduction itself
        EXPECT_EQ(key_label(3), "");  // no previous topic
        EXPECT_EQ(key_label(4), "NEXT");
        EXPECT_EQ(key_label(1), "EXIT");
        EXPECT_EQ(key_label(8), "GO TO");
    });
    keys().text("N");
    at_next_key([] {
        EXPECT_NE(title().find("HELP TOPIC: Other"), std::string::npos);
        EXPECT_NE(title().find("PREVIOUS: Introduction to Help"), std::string::npos);
        EXPECT_NE(title().find("NEXT: none"), std::string::npos);
        EXPECT_EQ(key_label(4), "");
        EXPECT_EQ(key_label(3), "PREVIOUS");
        EXPECT_EQ(key_label(2), "HELP");
    });
    keys().text("E");
    view(kIntroTopic);
    // Leaving help puts back the topic it was opened on and the default keys.
    EXPECT_EQ(current_topic(), kIntroTopic);
    EXPECT_EQ(previous_topic(), "");
    EXPECT_EQ(key_code(1), 2);
    EXPECT_EQ(key_code(2), 1);
}

TEST_F(Help, PreviousTwiceReturnsToTheFirstTopic) {
    file("INTRO.hlp", "#t \"Introduction to Help\"\nintro text\n");
    file("OTHER.hlp", "other text\n");
    open(kIndex);
    keys().text("I");
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "intro text"); });
    keys().text("P");
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "other text"); });
    keys().text("P");
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "intro text");
        EXPECT_EQ(previous_topic(), "Other");
    });
    keys().text("E");
    view("Other");
}

TEST_F(Help, TwelveRelatedOfferNineAndWarnOnce) {
    std::string idx = kIndex;
    std::string hlp = "#t \"Other\"\n";
    for (int i = 1; i <= 12; ++i) {
        idx += "\"R" + std::to_string(i) + "\" R" + std::to_string(i) + "\n";
        hlp += "#r \"R" + std::to_string(i) + "\"\n";
        file("R" + std::to_string(i) + ".hlp", "related " + std::to_string(i) + "\n");
    }
    file("OTHER.hlp", hlp + "text\n");
    open(idx);
    keys().text("\n");  // WARNING - TOO MANY RELATED DIRECTIVES
    keys().text("R");
    at_next_key([] {
        EXPECT_NE(title().find("SELECT RELATED TOPIC"), std::string::npos);
        EXPECT_NE(wk::screen_dump().find("1.Do Nothing"), std::string::npos);
        EXPECT_NE(wk::screen_dump().find("10.R9"), std::string::npos);
        EXPECT_EQ(wk::screen_dump().find("11."), std::string::npos);
        for (int k = 2; k <= 8; ++k) EXPECT_EQ(key_code(k), 0) << k;
    });
    keys().text("1\n");  // Do Nothing: the page again
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "text"); });
    keys().text("R").text("3\n");  // R2
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "related 2"); });
    keys().text("E");
    view("Other");
    int warnings = 0;
    std::string last;
    for (const std::string& s : screens())
        if (s.find("WARNING - TOO MANY RELATED DIRECTIVES") != std::string::npos && s != last) ++warnings, last = s;
    EXPECT_EQ(warnings, 1);
}

TEST_F(Help, TopicMenuListsEveryTopicAndExitLeavesHelp) {
    file("INTRO.hlp", "intro text\n");
    file("OTHER.hlp", "other text\n");
    open(kIndex);
    keys().text("T");
    at_next_key([] {
        EXPECT_NE(title().find("SELECT TOPIC TO BE DISPLAYED"), std::string::npos);
        const std::string s = wk::screen_dump();
        EXPECT_NE(s.find("1. Do Nothing"), std::string::npos);
        EXPECT_NE(s.find("2.Other"), std::string::npos);
        EXPECT_NE(s.find("4.Introduction to Help"), std::string::npos);
    });
    keys().text("4\n");
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "intro text"); });
    keys().text("T");
    keys().add(K::F1);  // EXIT from the menu leaves help
    view("Other");
    EXPECT_EQ(current_topic(), "Other");
}

// ---- Faults in help files ----

TEST_F(Help, DirectiveFaultsShowTheirPopUpAndFallBack) {
    struct Case {
        const char* text;
        const char* popup;
    };
    const Case cases[] = {
        {"#t \"Other\"\n#n \"Other\"\n", "ERROR - FILE HAS NO TEXT"},
        {"#r \"Nowhere\"\ntext\n", "FILE DIRECTIVE USING INVALID TOPIC NAME"},
        {"#r \"123456789012345678901\"\ntext\n", "TOPIC -> ''"},
        {"#n \"Long\"\n#n \"Other\"\ntext\n", "ERROR - MULTIPLE NEXT DIRECTIVES"},
        {"#t \"Other\"\n#T \"Other\"\ntext\n", "ERROR - MULTIPLE TOPIC DIRECTIVES"},
    };
    for (const Case& c : cases) {
        file("OTHER.hlp", c.text);
        file("INTRO.hlp", "intro text\n");
        open(kIndex);
        keys().clear();
        keys().screens.clear();
        keys().text("\n");  // the pop-up
        keys().text("\n");  // the system error
        keys().text("\n");  // DUE TO PREVIOUS ERROR, TOPIC HAS / BEEN DEFAULTED ...
        at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "intro text"); });
        keys().text("E");
        view("Other");
        EXPECT_TRUE(saw(c.popup)) << c.text;
        EXPECT_TRUE(saw("BEEN DEFAULTED TO HELP INTRODUCTION")) << c.text;
        console_close();
        reset_help();
    }
}

TEST_F(Help, BrokenTopicFallsBackToThePreviousThenTheIntroductionThenLeaves) {
    file("INTRO.hlp", "#n \"Other\"\nintro text\n");
    // OTHER.hlp is missing.
    open(kIndex);
    keys().text("N");
    keys().text("\n");  // UNABLE TO OPEN OTHER.hlp HELP FILE
    keys().text("\n");  // the system error: CAN'T OPEN
    at_next_key([] {
        EXPECT_EQ(trimmed(msg(0)), "intro text");  // back on the previous topic
        EXPECT_EQ(current_topic(), kIntroTopic);
    });
    keys().text("E");
    view(kIntroTopic);
    EXPECT_TRUE(saw("UNABLE TO OPEN OTHER.hlp HELP FILE"));

    // Without the introduction either, help says so and closes.
    std::filesystem::remove(drives.host("KOVMOSK/FILES/INTRO.hlp"));
    keys().text("\n\n");  // UNABLE TO OPEN OTHER.hlp, the system error
    keys().text("\n");    // DUE TO PREVIOUS ERROR, TOPIC HAS BEEN DEFAULTED ...
    keys().text("\n\n");  // UNABLE TO OPEN INTRO.hlp, the system error
    keys().text("\n");    // TOP HELP FILE DOES NOT EXIST
    view("Other");
    EXPECT_TRUE(saw("HELP ERROR-> TOP HELP FILE DOES NOT EXIST"));
    EXPECT_TRUE(saw("EXITING HELP SYSTEM"));
    EXPECT_EQ(current_topic(), "Other");
}

TEST_F(Help, KeysOfBlankSoftKeysBeep) {
    file("OTHER.hlp", "text\n");
    open(kIndex);
    const int beeps = beep_count();
    keys().text("NPRUQ");  // no NEXT, no previous, no RELATED, the first page, not a key
    keys().text("E");
    view("Other");
    EXPECT_EQ(beep_count(), beeps + 5);
    EXPECT_FALSE(saw("(NULL) TOPIC"));

    // Without an introduction topic in the list there is no HELP INTRO key.
    reset_help();
    file("system.idx", "\"Other\" OTHER\n");
    ASSERT_EQ(load_topic_index("system"), 0);
    at_next_key([] {
        EXPECT_EQ(key_label(2), "");
        EXPECT_EQ(key_code(2), 0);
    });
    keys().text("I");
    keys().text("E");
    view("Other");
    EXPECT_EQ(beep_count(), beeps + 6);
}

// ---- Help at a question ----

TEST_F(Help, BreakInsideHelpLeavesItAsExitDoes) {
    file("INTRO.hlp", "#n \"Other\"\nintro text\n");
    file("OTHER.hlp", "other text\n");
    open(kIndex);
    ASSERT_EQ(set_help_topic(kIntroTopic), 0);
    keys().text("N");
    keys().then([] {
        EXPECT_EQ(previous_topic(), kIntroTopic);
        plat::break_raise(SIGINT);  // Ctrl-C while the operator reads
    });
    keys().text("E");
    EXPECT_THROW(help_loop(), plat::Break);
    plat::break_clear();
    // The topic help was opened on, no previous topic, the default keys: the
    // next F1 starts afresh.
    EXPECT_EQ(current_topic(), kIntroTopic);
    EXPECT_EQ(previous_topic(), "");
    EXPECT_EQ(key_code(1), 2);
    EXPECT_EQ(key_code(2), 1);
}

TEST_F(Help, HelpIsNotOpenedAgainFromInsideHelp) {
    // A picture as the first page waits for its key under the soft keys of
    // the screen help was opened from, F1 (HELP) among them.
    file("OTHER.hlp", "#g \"PIC.PCX\"\nafter the picture\n");
    std::string pcx(128, '\0');
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 1, pcx[65] = 1, pcx[66] = 1;
    pcx += "\x80";
    file("PIC.PCX", pcx);
    open(kIndex);
    keys().add(K::F1);  // swallowed: help is open already
    keys().text(" ");   // the picture's key
    at_next_key([] {
        EXPECT_EQ(plat::pic::memory_record().shown, 1);
        EXPECT_EQ(trimmed(msg(0)), "after the picture");
    });
    keys().text("E");
    view("Other");
    EXPECT_EQ(plat::pic::memory_record().shown, 1);
}

TEST_F(Help, HelpAtAQuestionPutsTheQuestionBackExactly) {
    file("OTHER.hlp", "other text\n");
    open(kIndex);
    ASSERT_EQ(set_help_topic("Other"), 0);
    set_softkey(7, "  DATE ", "  RESET ", "D");
    show_title("THE QUESTION");
    std::string before;
    std::vector<uint8_t> attrs;
    keys().text("ab");
    keys().then([&] {
        before = wk::screen_dump();
        for (int r = 0; r < wk::ROWS; ++r)
            for (int c = 0; c < wk::COLS; ++c) attrs.push_back(wk::attr_at(r, c));
    });
    keys().add(K::F1);  // help over the question
    at_next_key([] { EXPECT_EQ(trimmed(msg(0)), "other text"); });
    keys().add(K::F1);  // EXIT
    keys().then([&] {
        EXPECT_EQ(wk::screen_dump(), before);
        std::vector<uint8_t> now;
        for (int r = 0; r < wk::ROWS; ++r)
            for (int c = 0; c < wk::COLS; ++c) now.push_back(wk::attr_at(r, c));
        EXPECT_EQ(now, attrs);
    });
    keys().add(K::F7);  // the question's own soft key still works
    keys().text("c\n");
    const std::string answer = ask_string(Lines{"YOUR ANSWER?"});
    EXPECT_EQ(answer, "ab\x44" "c");
    EXPECT_EQ(key_code(7), 'D');
}

// ---- Pictures ----

TEST_F(Help, PictureFaultsGiveTheirMessages) {
    open(kIndex);
    auto pcx_file = [&](int bits, int planes, int w, int h, bool with_palette) {
        std::string f(128, '\0');
        f[0] = 10, f[1] = 5, f[2] = 1, f[3] = static_cast<char>(bits), f[65] = static_cast<char>(planes);
        f[8] = static_cast<char>((w - 1) & 255), f[9] = static_cast<char>((w - 1) >> 8);
        f[10] = static_cast<char>((h - 1) & 255), f[11] = static_cast<char>((h - 1) >> 8);
        const int bpl = (w * bits + 7) / 8;
        f[66] = static_cast<char>(bpl & 255), f[67] = static_cast<char>(bpl >> 8);
        for (int i = 0; i < bpl * planes * h; ++i) f += '\x01';
        if (with_palette) f += '\x0C' + std::string(768, '\x20');
        return f;
    };
    file("GOOD.PCX", pcx_file(8, 1, 16, 16, true));
    file("NOPAL.PCX", pcx_file(8, 1, 16, 16, false));
    file("WIDE.PCX", pcx_file(8, 1, 800, 2, true));
    file("SHORT.PCX", pcx_file(1, 4, 64, 64, false).substr(0, 200));
    file("TEXT.PCX", "not a picture at all, just words that go on for long enough to fill the "
                     "128 bytes that a header would take, and some more after them.\n");
    const std::string dir = "C:\\KOVMOSK\\FILES\\";
    using plat::pic::FailAt;
    struct Case {
        const char* file;
        FailAt fail;
        std::string message;
    };
    const Case cases[] = {
        {"TEXT.PCX", FailAt::None, "MOSK ERROR-> NOT A VALID .pcx FILE -> " + dir + "TEXT.PCX"},
        {"NONE.PCX", FailAt::None, "MOSK ERROR-> NOT A VALID .pcx FILE -> " + dir + "NONE.PCX"},
        {"WIDE.PCX", FailAt::None, "MOSK ERROR-> IMAGE FILE CREATED IN AN INVALIDMODE -> " + dir + "WIDE.PCX"},
        {"GOOD.PCX", FailAt::Select, "MOSK ERROR-> UNABLE TO SET DISPLAY TO 3 MODE"},
        {"GOOD.PCX", FailAt::Graphics, "MOSK ERROR-> UNABLE TO PLACE DISPLAY IN GRAPHICS MODE"},
        {"NOPAL.PCX", FailAt::None, "MOSK ERROR-> UNABLE TO EXTRACT PALETTE FROM .pcx FILE"},
        {"GOOD.PCX", FailAt::Palette, "MOSK ERROR-> UNABLE TO CHANGE CURRENT COLOR PALETTE"},
        {"GOOD.PCX", FailAt::Draw, "MOSK ERROR-> ENCOUNTERED AN ERROR TRYING TO DISPLAY IMAGE"},
        {"SHORT.PCX", FailAt::None, "MOSK ERROR-> ENCOUNTERED AN ERROR TRYING TO DISPLAY IMAGE"},
    };
    for (const Case& c : cases) {
        plat::pic::memory_reset();
        plat::pic::memory_fail_at(c.fail);
        EXPECT_EQ(show_picture(dir + c.file), -1) << c.file;
        EXPECT_EQ(last_error(), c.message.substr(0, 76)) << c.file;
        EXPECT_FALSE(plat::pic::memory_record().in_graphics) << c.file;  // text mode is back
        EXPECT_EQ(plat::pic::memory_record().shown, 0);
    }
    plat::pic::memory_reset();
    const std::string before = wk::screen_dump();
    keys().text("x");
    EXPECT_EQ(show_picture(dir + "GOOD.PCX"), 0);
    EXPECT_EQ(plat::pic::memory_record().shown, 1);
    EXPECT_EQ(plat::pic::memory_record().type, 3);
    EXPECT_EQ(plat::pic::memory_record().frame.width, 320);  // the 256-colour display
    EXPECT_EQ(wk::screen_dump(), before);
}
