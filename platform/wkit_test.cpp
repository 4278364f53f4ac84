#include "platform/wkit.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace wk = plat::wk;

namespace {

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        wk::select_backend(wk::Backend::Memory);
        plat::kbd_use_script();
        ASSERT_EQ(wk::init_screen(), 0);
        scr = wk::screen_window();
    }
    void TearDown() override { wk::end_screen(); }
    wk::Window* scr = nullptr;
};

TEST_F(KitTest, WritingHandlesLineFeedTabBackspaceAndWrapping) {
    wk::Window* w = wk::sub_window(scr, 3, 10, 2, 5);
    ASSERT_NE(w, nullptr);
    wk::set_attr(w, 0x1E);
    wk::add_str(w, "abcdefghij");  // fills row 0, wraps to row 1
    EXPECT_EQ(wk::cur_row(w), 1);
    EXPECT_EQ(wk::cur_col(w), 0);
    wk::move(w, 0, 3);
    wk::add_ch(w, '\n');  // clears the rest of row 0
    wk::add_str(w, "x\ty");
    wk::move(w, 2, 0);
    wk::add_str(w, "12");
    wk::add_ch(w, '\b');
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(2, 5, 10), "abc       ");
    EXPECT_EQ(wk::text_at(3, 5, 10), "x       y ");
    EXPECT_EQ(wk::text_at(4, 5, 10), "1         ");
    EXPECT_EQ(wk::attr_at(2, 5), 0x1E);
    EXPECT_EQ(wk::attr_at(2, 8), wk::kBlankAttr);  // cleared cells take the blank attribute
    EXPECT_EQ(wk::attr_at(4, 6), wk::kBlankAttr);
    EXPECT_EQ(wk::cursor_row(), 4);
    EXPECT_EQ(wk::cursor_col(), 6);
}

TEST_F(KitTest, LastLineOfAWindowThatMayNotScrollKeepsTheCursor) {
    wk::Window* w = wk::sub_window(scr, 2, 4, 0, 0);
    wk::add_str(w, "abcdefghZ");
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 4), "abcd");
    EXPECT_EQ(wk::text_at(1, 0, 4), "efgZ");  // the last cell is overwritten
    wk::set_scroll(w, true);
    wk::move(w, 1, 0);
    wk::add_str(w, "1234");
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 4), "1234");
    EXPECT_EQ(wk::text_at(1, 0, 4), "    ");
}

TEST_F(KitTest, MoveOutsideTheWindowFails) {
    wk::Window* w = wk::sub_window(scr, 2, 4, 3, 3);
    EXPECT_EQ(wk::move(w, 1, 3), 0);
    EXPECT_EQ(wk::move(w, 2, 0), -1);
    EXPECT_EQ(wk::move(w, 0, 4), -1);
    EXPECT_EQ(wk::move(w, -1, 0), -1);
    EXPECT_EQ(wk::cur_row(w), 1);
    EXPECT_EQ(wk::cur_col(w), 3);
    EXPECT_EQ(wk::sub_window(w, 3, 1, 3, 3), nullptr);  // larger than its parent
    EXPECT_EQ(wk::new_window(5, 81, 0, 0), nullptr);
}

TEST_F(KitTest, SubWindowsShareTheParentBufferAndNewWindowsDoNot) {
    wk::Window* sub = wk::sub_window(scr, 2, 10, 5, 5);
    wk::move(sub, 1, 2);
    wk::add_str(sub, "shared");
    wk::refresh(scr);  // the parent shows what the sub-window wrote
    EXPECT_EQ(wk::text_at(6, 7, 6), "shared");

    wk::Window* own = wk::new_window(1, 10, 6, 5);
    wk::add_str(own, "OVERLAY");
    wk::refresh(own);
    EXPECT_EQ(wk::text_at(6, 5, 10), "OVERLAY   ");
    wk::refresh(sub);  // what lies under the overlay comes back
    EXPECT_EQ(wk::text_at(6, 7, 6), "shared");
}

TEST_F(KitTest, ScrollDeleteEraseAndBox) {
    wk::Window* w = wk::sub_window(scr, 3, 5, 0, 0);
    wk::add_str(w, "aaaaabbbbbccccc");
    wk::scroll_up(w);  // may not scroll: nothing happens
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 5), "aaaaa");
    wk::set_scroll(w, true);
    wk::scroll_up(w);
    wk::move(w, 0, 1);
    wk::del_ch(w);
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 5), "bbbb ");
    EXPECT_EQ(wk::text_at(1, 0, 5), "ccccc");
    EXPECT_EQ(wk::text_at(2, 0, 5), "     ");
    wk::erase(w);
    wk::draw_box(w, '|', '=');
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 5), "=====");
    EXPECT_EQ(wk::text_at(1, 0, 5), "|   |");
    EXPECT_EQ(wk::text_at(2, 0, 5), "=====");
    wk::move(w, 1, 1);
    wk::printw(w, "%d", 42);
    wk::clear_to_eol(w);
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(1, 0, 5), "|42  ");
}

TEST_F(KitTest, NothingIsSeenBeforeARefresh) {
    wk::Window* w = wk::sub_window(scr, 1, 5, 0, 0);
    wk::add_str(w, "hello");
    EXPECT_EQ(wk::text_at(0, 0, 5), "     ");
    wk::refresh(w);
    EXPECT_EQ(wk::text_at(0, 0, 5), "hello");
}

TEST(TerminalMapping, FrameCharactersAsBoxDrawing) {
    struct Case {
        uint8_t cp437;
        char32_t unicode;
    };
    for (const Case c : {Case{186, U'\u2551'}, Case{205, U'\u2550'}, Case{201, U'\u2554'},
                         Case{187, U'\u2557'}, Case{200, U'\u255A'}, Case{188, U'\u255D'},
                         Case{204, U'\u2560'}, Case{185, U'\u2563'}, Case{'A', U'A'},
                         Case{' ', U' '}, Case{130, U'\u00E9'}, Case{248, U'\u00B0'},
                         Case{230, U'\u00B5'}, Case{219, U'\u2588'}})
        EXPECT_EQ(wk::cp437_to_unicode(c.cp437), c.unicode) << int(c.cp437);
}

TEST(TerminalMapping, AttributesAsColours) {
    // Low nibble foreground, bits 4-6 background, bit 3 bright, bit 7 blink.
    auto t = wk::term_colour(0x1E);  // bright yellow on blue
    EXPECT_EQ(t.fg, COLOR_YELLOW);
    EXPECT_EQ(t.bg, COLOR_BLUE);
    EXPECT_TRUE(t.bold);
    EXPECT_FALSE(t.blink);
    t = wk::term_colour(0xC4);  // blinking red on red
    EXPECT_EQ(t.fg, COLOR_RED);
    EXPECT_EQ(t.bg, COLOR_RED);
    EXPECT_TRUE(t.blink);
    EXPECT_FALSE(t.bold);
    EXPECT_EQ(wk::term_colour(0x07).pair, 0);  // white on black: the terminal's own pair
    EXPECT_EQ(wk::term_colour(0x05).fg, COLOR_MAGENTA);
    EXPECT_EQ(wk::term_colour(0x06).fg, COLOR_YELLOW);
    EXPECT_EQ(wk::term_colour(0x20).bg, COLOR_GREEN);
    EXPECT_EQ(wk::term_colour(0x30).bg, COLOR_CYAN);
    // Every foreground/background combination has its own pair in 0-63.
    bool seen[64] = {};
    for (int a = 0; a < 128; ++a) {
        if (a & 0x08) continue;
        const int p = wk::term_colour(static_cast<uint8_t>(a)).pair;
        ASSERT_GE(p, 0);
        ASSERT_LT(p, 64);
        EXPECT_FALSE(seen[p]) << a;
        seen[p] = true;
    }
}

TEST(TerminalMapping, KeysAsRawKeyEvents) {
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_F(1)), plat::keys::F1);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_F(2)), plat::keys::F2);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_F(8)), plat::keys::F8);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_UP), plat::keys::UP);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_DOWN), plat::keys::DOWN);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_LEFT), plat::keys::LEFT);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_RIGHT), plat::keys::RIGHT);
    EXPECT_EQ(wk::terminal_key_to_raw('\r'), 10);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_ENTER), 10);
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_BACKSPACE), 8);
    EXPECT_EQ(wk::terminal_key_to_raw(127), 8);
    EXPECT_EQ(wk::terminal_key_to_raw('x'), 'x');
    EXPECT_EQ(wk::terminal_key_to_raw(KEY_MOUSE), -1);
}

TEST(TerminalMapping, AltKeysAsThePcKeysWithoutACharacter) {
    const struct {
        int ch;
        int raw;
    } cases[] = {
        {'q', plat::kExtended + 16}, {'p', plat::kExtended + 25}, {'a', plat::kExtended + 30},
        {'l', plat::kExtended + 38}, {'z', plat::kExtended + 44}, {'m', plat::kExtended + 50},
        {'P', plat::kExtended + 25}, {'1', plat::kExtended + 120}, {'0', plat::kExtended + 129},
        {'=', plat::kExtended + 131}, {';', -1},                  {'[', -1},
        {'\r', plat::kExtended + 28}, {127, plat::kExtended + 14},  {' ', ' '},
        {27, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(wk::alt_key_to_raw(c.ch), c.raw) << char(c.ch);
}

TEST(TerminalMapping, CharactersTypedOnAUtf8TerminalAsCodePage437) {
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(wk::unicode_to_cp437(wk::cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
    EXPECT_EQ(wk::unicode_to_cp437(U'\u00fc'), 0x81);  // u umlaut
    EXPECT_EQ(wk::unicode_to_cp437(U'\u00b5'), 0xe6);  // micro sign
    EXPECT_EQ(wk::unicode_to_cp437(U'A'), 'A');
    EXPECT_EQ(wk::unicode_to_cp437(U'\u20ac'), -1);  // the euro sign: none
    EXPECT_EQ(wk::unicode_to_cp437(U'\u263a'), -1);  // a glyph of a control code is no key
}

}  // namespace
