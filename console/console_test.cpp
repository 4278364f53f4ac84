#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "console/console_fixture.h"
#include "executive/os_err.h"
#include "platform/wkit.h"

namespace wk = plat::wk;

namespace {
std::string msg_at_text(int row, int col, int len) { return wk::text_at(8 + row, 1 + col, len); }
std::string last_error_text() { return last_error(); }
}  // namespace

TEST_F(ConsoleTest, FrameAndHeaderLabelsAfterOpen) {
    EXPECT_EQ(wk::char_at(0, 0), 201);
    EXPECT_EQ(wk::char_at(0, 79), 187);
    EXPECT_EQ(wk::char_at(24, 0), 200);
    EXPECT_EQ(wk::char_at(24, 79), 188);
    for (int r : {5, 20}) {
        EXPECT_EQ(wk::char_at(r, 0), 204);
        EXPECT_EQ(wk::char_at(r, 79), 185);
        for (int c = 1; c <= 78; ++c) ASSERT_EQ(wk::char_at(r, c), 205) << r << "," << c;
    }
    for (int r : {1, 10, 23}) {
        EXPECT_EQ(wk::char_at(r, 0), 186);
        EXPECT_EQ(wk::char_at(r, 79), 186);
    }
    EXPECT_EQ(wk::attr_at(0, 0), 5);
    EXPECT_EQ(wk::attr_at(20, 40), 5);
    // Fields 0-2 and 4-7 show their labels; LOOPING stays blank.
    EXPECT_EQ(wk::text_at(1, 3, 11), "USER NAME: ");
    EXPECT_EQ(wk::text_at(3, 3, 11), "SEQUENCE : ");
    EXPECT_EQ(wk::text_at(4, 3, 36), std::string(36, ' '));
    EXPECT_EQ(wk::text_at(1, 41, 11), "STATION  : ");
    EXPECT_EQ(wk::text_at(4, 41, 11), "TEST NAME: ");
    // The default soft keys.
    EXPECT_EQ(wk::text_at(21, 3, 4), " F1 ");
    EXPECT_EQ(wk::text_at(22, 1, 8), "  HELP  ");
    EXPECT_EQ(wk::text_at(21, 13, 4), " F2 ");
    EXPECT_EQ(wk::text_at(22, 11, 8), " INTER- ");
    EXPECT_EQ(wk::text_at(23, 11, 8), "  RUPT  ");
    EXPECT_EQ(wk::attr_at(21, 4), 32);
}

TEST_F(ConsoleTest, HeaderFieldsCutLongValuesAndClearTheRestOfTheLine) {
    set_head_field(5, "B012345");
    EXPECT_EQ(wk::text_at(2, 41, 36), "SERIAL # : B012345" + std::string(18, ' '));
    set_head_field(5, std::string(24, 'x'));  // 24 characters: shown whole
    EXPECT_EQ(wk::text_at(2, 52, 25), std::string(24, 'x') + " ");
    set_head_field(5, "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters: cut
    EXPECT_EQ(wk::text_at(2, 41, 36), "SERIAL # : ABCDEFGHIJKLMNOPQRST ..." + std::string(1, ' '));
    set_head_field(5, "X");
    EXPECT_EQ(wk::text_at(2, 41, 36), "SERIAL # : X" + std::string(24, ' '));
    // A CR or tab (from USER or MOSKSTATION) shows as a blank, the label stays.
    set_head_field(5, "AB\rC\tD\n");
    EXPECT_EQ(wk::text_at(2, 41, 36), "SERIAL # : AB C D " + std::string(18, ' '));
    set_head_field(3, "INFINITE");
    EXPECT_EQ(wk::text_at(4, 3, 19), "LOOPING  : INFINITE");
    clear_head_field(3);
    EXPECT_EQ(wk::text_at(4, 3, 36), std::string(36, ' '));
    set_head_field(8, "ignored");
    set_head_field(-1, "ignored");
    EXPECT_EQ(wk::text_at(4, 41, 11), "TEST NAME: ");
}

TEST(LineFitting, TruncatesAndCentres) {
    EXPECT_EQ(fit_line(std::string(76, 'a')), std::string(76, 'a'));
    const std::string cut = fit_line(std::string(60, 'b') + std::string(17, 'c'));
    EXPECT_EQ(cut, std::string(60, 'b') + "<LINE TRUNCATED>");
    EXPECT_EQ(cut.size(), 76u);
    EXPECT_EQ(center_line("abc"), std::string(36, ' ') + "abc" + std::string(37, ' '));
    EXPECT_EQ(center_line(std::string(76, 'z')), std::string(76, 'z'));
}

TEST_F(ConsoleTest, TitleLinesAreCentredInTheHighlightColour) {
    show_title("MOSK SYSTEM ERROR", "second");
    EXPECT_EQ(title_row(0).substr(1, 76), center_line("MOSK SYSTEM ERROR"));
    EXPECT_EQ(title_row(1).substr(1, 76), center_line("second"));
    EXPECT_EQ(wk::attr_at(6, 2), 32);
    EXPECT_EQ(wk::attr_at(6, 0 + 1 + 0), wk::kBlankAttr);  // column 0 of the window is not written
    show_title("only one");
    EXPECT_EQ(title_row(1), std::string(78, ' '));
    clear_title();
    EXPECT_EQ(title_row(0), std::string(78, ' '));
}

TEST_F(ConsoleTest, MessageBlocksArePlacedByTheirLineCount) {
    auto line = [](int i) { return std::string("LINE ") + char('A' + i); };
    struct Case {
        int lines;
        int first_row;
    };
    for (const Case c : {Case{1, 4}, Case{3, 3}, Case{10, 0}, Case{11, 0}}) {
        Lines block;
        for (int i = 0; i < c.lines; ++i) block.push_back(line(i));
        show_message(block);
        SCOPED_TRACE(c.lines);
        if (c.first_row > 0) {
            EXPECT_TRUE(msg_blank(c.first_row - 1));
        }
        // All lines are 6 long: column (76 - 6) / 2 = 35.
        for (int i = 0; i < c.lines; ++i) EXPECT_EQ(msg_row(c.first_row + i).substr(35, 6), line(i));
        if (c.first_row + c.lines < 11) {
            EXPECT_TRUE(msg_blank(c.first_row + c.lines));
        }
    }
    // Twelve lines: ten lines and the notice on row 10.
    Lines twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(line(i));
    show_message(twelve);
    EXPECT_EQ(msg_trim(9).substr(35), line(9));
    EXPECT_EQ(msg_row(10).substr(1, 76), center_line("<MESSAGE TRUNCATED - TOO MANY LINES>"));
}

TEST_F(ConsoleTest, BlockIsLeftAlignedAtTheColumnOfItsLongestLine) {
    show_message(Lines{"SHORT", std::string(20, 'L')});
    // Two lines start on row 4; the longest is 20: column 28.
    EXPECT_EQ(msg_row(4).substr(28, 5), "SHORT");
    EXPECT_EQ(msg_row(5).substr(28, 20), std::string(20, 'L'));
    EXPECT_EQ(msg_attr(4, 28), 6);
    show_message(Lines{std::string(80, 'W'), "x"});
    EXPECT_EQ(msg_row(4).substr(1, 76), std::string(60, 'W') + "<LINE TRUNCATED>");
    EXPECT_EQ(msg_row(5).substr(1, 1), "x");
}

// The bell belongs to the screen's terminal: on the memory display it is
// counted, and standard output (the output of a test or a benchmark, not
// a screen) gets nothing.
TEST_F(ConsoleTest, TheMemoryDisplaysBellIsCountedAndNotWrittenToStandardOutput) {
    ASSERT_EQ(wk::backend(), wk::Backend::Memory);
    const int bells = wk::bells(), beeps = beep_count();
    testing::internal::CaptureStdout();
    beep();
    beep();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(wk::bells() - bells, 2);
    EXPECT_EQ(beep_count() - beeps, 2);
}

TEST_F(ConsoleTest, WaitReturnBeepsOnOtherKeysAndClearsAfterwards) {
    keys->add({'a', 4, plat::keys::RETURN});
    const int beeps = beep_count();
    EXPECT_EQ(wait_return(Lines{"HELLO"}, -1), 10);
    EXPECT_EQ(beep_count() - beeps, 2);  // 'a' and 4 (mode -1)
    EXPECT_TRUE(msg_blank(4));
    EXPECT_EQ(prompt_row(), std::string(78, ' '));
    keys->add({'x', 4});
    EXPECT_EQ(wait_return("HELLO", 0), 4);
    EXPECT_EQ(keys->remaining(), 0u);
}

TEST_F(ConsoleTest, ShowAndWaitShowsThePromptWhileWaiting) {
    std::string seen_prompt, seen_msg;
    static std::string* p_prompt;
    static std::string* p_msg;
    p_prompt = &seen_prompt;
    p_msg = &seen_msg;
    // The script's end handler records the screen while the wait is on, then
    // leaves the wait by a break.
    plat::set_key_end_handler([] {
        *p_prompt = plat::wk::text_at(19, 2, 28);
        *p_msg = plat::wk::text_at(12, 36, 5);
        plat::set_key_end_handler(nullptr);
        throw plat::Break{SIGINT};
    });
    EXPECT_THROW(show_and_wait("READY"), plat::Break);
    EXPECT_EQ(seen_prompt, "PRESS RETURN KEY TO CONTINUE");
    EXPECT_EQ(seen_msg, "READY");
    EXPECT_EQ(wk::attr_at(19, 2), 32);
}

TEST_F(ConsoleTest, AskStringEditsAndLimitsTheText) {
    keys->add(plat::keys::BACKSPACE);  // nothing typed: beep
    keys->text("abc");
    keys->add(plat::keys::BACKSPACE);
    keys->text("Z\n");
    const int beeps = beep_count();
    EXPECT_EQ(ask_string(Lines{"Enter your name"}), "abZ");
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_TRUE(msg_blank(4));

    keys->text(std::string(61, 'q') + "\n");
    const int before = beep_count();
    EXPECT_EQ(ask_string("name"), std::string(60, 'q'));
    EXPECT_EQ(beep_count() - before, 1);
}

TEST_F(ConsoleTest, AskStringKeepsTextPastedInOneBurst) {
    // The first key wakes the waiting prompt; the rest of the paste is
    // already there when it looks again, as a terminal delivers it.
    const std::string pasted = "SN-0123456789-ABCDEFGHIJKLMNOP";
    keys->add(pasted[0]);
    for (size_t i = 1; i < pasted.size(); ++i) keys->add_ahead(pasted[i]);
    keys->add_ahead(plat::keys::RETURN);
    EXPECT_EQ(ask_string("Enter DUT Serial Number"), pasted);
}

TEST_F(ConsoleTest, AskStringEchoesAfterThePrompt) {
    keys->text("ab");
    plat::set_key_end_handler([] {
        plat::set_key_end_handler(nullptr);
        throw plat::Break{SIGINT};
    });
    EXPECT_THROW(ask_string("q"), plat::Break);
    // "INPUT:" at column 1 of the prompt line, a blank, then the text.
    EXPECT_EQ(prompt_row().substr(0, 10), " INPUT: ab");
    EXPECT_EQ(prompt_len(), 7);
}

TEST_F(ConsoleTest, WarningBoxFillsTenRowsInTheWarningColour) {
    static int rows_filled;
    static std::string line;
    rows_filled = 0;
    plat::set_key_end_handler([] {
        for (int r = 0; r < 11; ++r)
            if (plat::wk::attr_at(8 + r, 2) == 64) ++rows_filled;
        line = plat::wk::text_at(12, 2, 76);
        plat::set_key_end_handler(nullptr);
        throw plat::Break{SIGINT};
    });
    EXPECT_THROW(show_warning("CAN'T OPEN dutlist"), plat::Break);
    EXPECT_EQ(rows_filled, 10);
    EXPECT_EQ(line, center_line("CAN'T OPEN dutlist"));
    keys->add({'x', plat::keys::RETURN});
    const int beeps = beep_count();
    show_warning(Lines{"A", "B"});
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_TRUE(msg_blank(4));
    EXPECT_EQ(msg_attr(4, 1), wk::kBlankAttr);
}

TEST(NumberText, WhatCanStillGrowIntoANumber) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"-", true},     {"+", true},     {".", true},      {"+.", true},    {"-.", true},
        {"12.5", true},  {"1.2.", false}, {"1E3", true},    {"1E38", false}, {"1E37", true},
        {"1e-45", true}, {"1e-", true},   {"1E+", true},    {"E", false},    {"1EE", false},
        {"1E5E", false}, {"5-", false},   {"-5", true},     {"1E-4-", false}, {"--", false},
        {"1a", false},   {"1 ", false},   {"-1.5e+12", true}, {"1e+38", false},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text_ok(c.text), c.ok) << c.text;
}

TEST_F(ConsoleTest, AskNumberRefusesWhatCannotBeANumber) {
    using plat::keys::RETURN;
    float v = 0;
    // 1E38: the final 8 is refused, the value is 1E3.
    keys->text("1E38\n");
    int beeps = beep_count();
    EXPECT_EQ(ask_number("TEMPERATURE", &v), 0);
    EXPECT_FLOAT_EQ(v, 1000.0f);
    EXPECT_EQ(beep_count() - beeps, 1);

    // A lone minus sign and RETURN beeps and keeps waiting.
    keys->text("-\n").text("5-\n");
    beeps = beep_count();
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_FLOAT_EQ(v, -5.0f);
    EXPECT_EQ(beep_count() - beeps, 2);  // RETURN without a digit, the second sign

    keys->text("1.2.5\n");
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_FLOAT_EQ(v, 1.25f);

    keys->text("1e-45\n");
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1e-44f);

    // Backspace on nothing beeps; the 40th character is refused.
    keys->add(plat::keys::BACKSPACE).text(std::string(40, '1')).add(RETURN);
    beeps = beep_count();
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_EQ(beep_count() - beeps, 2);
    EXPECT_FLOAT_EQ(v, 111111111111111111111111111111111111111.0f);

    // Too large for the result: refused at RETURN, the entry goes on.
    keys->text(std::string(39, '9')).add(RETURN).add(plat::keys::BACKSPACE).add(RETURN);
    beeps = beep_count();
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_FLOAT_EQ(v, 1e38f);

    keys->text("12").then([] { EXPECT_EQ(plat::wk::text_at(19, 2, 9), "INPUT: 12"); })
        .add(plat::keys::BACKSPACE)
        .then([] { EXPECT_EQ(plat::wk::text_at(19, 2, 10), "INPUT: 1  "); })
        .add(RETURN);
    EXPECT_EQ(ask_number("x", &v), 0);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(ConsoleTest, PopupBoxCutsLongLinesAndRestoresTheMessageWindow) {
    show_message("UNDER THE BOX");
    const std::string under = msg_row(4);
    keys->then([] {
          // Box rows 10-13, columns 10-69, warning colour.
          const std::string l1 = plat::wk::text_at(10, 10, 60);
          EXPECT_EQ(l1, std::string(57, 'A') + "***");
          EXPECT_EQ(plat::wk::text_at(11, 10, 60),
                    std::string(27, ' ') + "short" + std::string(28, ' '));
          EXPECT_EQ(plat::wk::text_at(13, 26, 28), "PRESS RETURN KEY TO CONTINUE");
          EXPECT_EQ(plat::wk::attr_at(12, 10), 64);
          EXPECT_EQ(plat::wk::attr_at(13, 69), 64);
          EXPECT_EQ(plat::wk::attr_at(13, 70), 0x07);
      })
        .add('q')
        .add(plat::keys::RETURN);
    const int beeps = beep_count();
    popup_message(std::string(61, 'A').c_str(), "short");
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_EQ(msg_row(4), under);
    EXPECT_EQ(msg_row(2), std::string(78, ' '));
    // A null line is skipped; the box is reused.
    keys->then([] { EXPECT_EQ(plat::wk::text_at(10, 10, 60), std::string(60, ' ')); })
        .add(plat::keys::RETURN);
    popup_message(nullptr, "two");
}

TEST_F(ConsoleTest, GaugePlacesLabelsAndMovesItsMarker) {
    EXPECT_EQ(show_adjust_position(30, Lines{"LOW", "MID", "HIGH"}), 0);
    EXPECT_EQ(msg_at_text(6, 7, 3), "LOW");
    EXPECT_EQ(msg_at_text(6, 36, 3), "MID");
    EXPECT_EQ(msg_at_text(6, 64, 4), "HIGH");
    EXPECT_EQ(msg_at_text(3, 7, 61), std::string(30, '|') + "*" + std::string(30, '|'));
    EXPECT_EQ(msg_at_text(5, 37, 1), "*");
    EXPECT_EQ(msg_attr(3, 37), 32);
    EXPECT_EQ(msg_at_text(4, 7, 61), std::string(30, '-') + "*" + std::string(30, '-'));
    EXPECT_EQ(show_adjust_position(0, Lines{"LOW", "MID", "HIGH"}), 0);
    EXPECT_EQ(msg_at_text(4, 7, 2), "*-");
    EXPECT_EQ(msg_at_text(4, 37, 1), "-");
    EXPECT_EQ(msg_attr(4, 7), 32);
    EXPECT_EQ(msg_attr(4, 37), 6);
    EXPECT_EQ(show_adjust_position(60, Lines{}), 0);
    EXPECT_EQ(msg_at_text(4, 66, 2), "-*");
    // Out of range.
    EXPECT_EQ(show_adjust_position(61, Lines{}), -1);
    EXPECT_EQ(last_error_text(), "MOSK ERROR-> BODY ADJUST INDEX OUT OF RANGE [0,60]");
    EXPECT_EQ(title_row(0).substr(1, 76), center_line("BAD BODY_ADJUST POSITION"));
    EXPECT_EQ(show_adjust_position(-1, Lines{}), -1);
    // A label of 8 characters gives the fixed label line.
    reset_adjust_gauge();
    EXPECT_TRUE(msg_blank(4));
    EXPECT_EQ(show_adjust_position(10, Lines{"0", "12345678", "200"}), 0);
    EXPECT_EQ(msg_at_text(6, 7, 61), "-100                          0                          +100");
    EXPECT_EQ(msg_at_text(4, 17, 1), "*");
}

TEST_F(ConsoleTest, ScrollingOutputMovesLinesUpAndPausesOnReturn) {
    scroll_lines(Lines{"FIRST", "SECOND"});
    EXPECT_EQ(msg_trim(10), " SECOND");
    EXPECT_EQ(msg_trim(9), " FIRST");
    scroll_lines_highlight("THIRD");
    EXPECT_EQ(msg_trim(8), " FIRST");
    EXPECT_EQ(msg_trim(10), " THIRD");
    EXPECT_EQ(msg_attr(10, 1), 32);
    EXPECT_EQ(msg_attr(9, 1), 6);
    EXPECT_EQ(prompt_row(), std::string(78, ' '));

    // RETURN typed while lines go by pauses the output.
    keys->add_ahead(plat::keys::RETURN)
        .then([] { EXPECT_EQ(plat::wk::text_at(19, 2, 28), "PRESS RETURN KEY TO CONTINUE"); })
        .add(plat::keys::RETURN);
    scroll_lines(Lines{"A", "B"});
    EXPECT_EQ(keys->remaining(), 0u);
    EXPECT_EQ(msg_trim(10), " B");

    // Paged: a pause after the 11th line and one at the end.
    Lines many;
    for (int i = 0; i < 12; ++i) many.push_back("L" + std::to_string(i));
    keys->then([] { EXPECT_EQ(msg_trim(10), " L10"); })
        .add(plat::keys::RETURN)
        .then([] { EXPECT_EQ(msg_trim(10), " L11"); })
        .add(plat::keys::RETURN);
    scroll_lines_paged(many);
    EXPECT_EQ(keys->remaining(), 0u);
}

TEST_F(ConsoleTest, ColoursComeFromTheEnvironmentOnAColourDisplay) {
    struct Case {
        const char* value;
        uint8_t high;
    };
    for (const Case c : {Case{"300", 32}, Case{"word", 32}, Case{"-1", 32}, Case{"112", 112},
                         Case{"48xyz", 48}, Case{"0", 0}}) {
        plat::env_set("MOSKHIGHCOLOR", c.value);
        load_colors();
        EXPECT_EQ(high_color(), c.high) << c.value;
    }
    plat::env_unset("MOSKHIGHCOLOR");
    plat::env_set("MOSKCHARCOLOR", "30");
    load_colors();
    EXPECT_EQ(char_color(), 30);
    EXPECT_EQ(border_color(), 5);
    EXPECT_EQ(warn_color(), 64);
    plat::env_unset("MOSKCHARCOLOR");
}

TEST_F(ConsoleTest, MonochromeDisplayIgnoresTheEnvironment) {
    open(true);
    plat::env_set("MOSKHIGHCOLOR", "40");
    load_colors();
    EXPECT_EQ(border_color(), 7);
    EXPECT_EQ(char_color(), 7);
    EXPECT_EQ(high_color(), 112);
    EXPECT_EQ(warn_color(), 112);
    EXPECT_EQ(plat::wk::attr_at(0, 0), 7);
    plat::env_unset("MOSKHIGHCOLOR");
}

TEST_F(ConsoleTest, InputCursorAndEraseWorkFromThePromptEnd) {
    show_prompt("ENTER:");
    EXPECT_EQ(prompt_len(), 7);
    input_cursor(0);
    EXPECT_EQ(plat::wk::cursor_row(), 19);
    EXPECT_EQ(plat::wk::cursor_col(), 1 + 8);
    plat::wk::add_str(console_window(ConWin::Prompt), "abcd");
    erase_input_char(1);
    EXPECT_EQ(prompt_row().substr(8, 5), "acd  ");
    // The prompt drops typeahead.
    keys->add_ahead('z');
    show_prompt("AGAIN");
    keys->add('y');
    EXPECT_EQ(read_key(), 'y');
}

TEST_F(ConsoleTest, RestoredColoursAfterAnInterruptedOperation) {
    set_color(ConWin::Message, warn_color());
    set_color(ConWin::Title, high_color());
    restore_window_colors();
    EXPECT_EQ(plat::wk::attr(console_window(ConWin::Message)), char_color());
    EXPECT_EQ(plat::wk::attr(console_window(ConWin::Title)), char_color());
    EXPECT_EQ(plat::wk::attr(console_window(ConWin::Screen)), char_color());
}

TEST_F(ConsoleTest, CloseEmptiesTheScreenAndReopens) {
    set_head_field(0, "BOB");
    console_close();
    EXPECT_FALSE(console_is_open());
    EXPECT_EQ(plat::wk::row_text(1), std::string(80, ' '));
    // Operations on a closed console do nothing.
    show_message("nothing");
    set_head_field(1, "x");
    keys = &console_use_memory();
    ASSERT_EQ(console_open(), 0);
    EXPECT_EQ(plat::wk::text_at(1, 3, 15), "USER NAME:     ");
}

TEST(ConsoleClosed, MessagesGoToStandardErrorAndWaitsEndAtOnce) {
    ASSERT_FALSE(console_is_open());
    plat::kbd_use_script();  // empty: any key read would fail the test
    testing::internal::CaptureStderr();
    show_title("TITLE", nullptr);
    show_warning(Lines{"WARN 1", "WARN 2"});
    EXPECT_EQ(wait_return("WAIT", -1), 10);
    popup_message("POP", nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "TITLE\nWARN 1\nWARN 2\nWAIT\nPOP\n");
}
