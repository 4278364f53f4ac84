#include "console/console.h"

#include <gtest/gtest.h>

#include "console/console_fixture.h"
#include "platform/wkit.h"

namespace wk = plat::wk;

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
