// Start-up and shut-down of the screen.
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/console_state.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"

namespace wk = plat::wk;

namespace con {
Windows g_win;

bool headless() { return !console_is_open(); }

void print_headless(const Lines& block) {
    for (const auto& l : block) std::fprintf(stderr, "%s\n", l.c_str());
}

void put_at(wk::Window* w, int row, int col, std::string_view text) {
    if (wk::move(w, row, col) == 0) wk::add_str(w, text);
}
}  // namespace con

using con::g_win;

namespace {

// Frame characters (code page 437).
constexpr uint8_t kVert = 186;
constexpr uint8_t kHoriz = 205;
constexpr uint8_t kTopLeft = 201;
constexpr uint8_t kTopRight = 187;
constexpr uint8_t kBottomLeft = 200;
constexpr uint8_t kBottomRight = 188;
constexpr uint8_t kLeftJoin = 204;
constexpr uint8_t kRightJoin = 185;

void put_char(wk::Window* w, int row, int col, uint8_t ch) {
    if (wk::move(w, row, col) == 0) wk::add_ch(w, ch);
}

void divider(wk::Window* w, int row) {
    wk::move(w, row, 1);
    for (int c = 1; c <= 78; ++c) wk::add_ch(w, kHoriz);
}

}  // namespace

plat::ScriptedKeys& console_use_memory(bool monochrome) {
    wk::select_backend(wk::Backend::Memory);
    wk::set_memory_monochrome(monochrome);
    return plat::kbd_use_script();
}

bool console_is_open() { return wk::is_open() && g_win.screen != nullptr; }

int16_t console_open() {
    if (console_is_open()) return 0;
    // The kit first: whether the display has colours is known only once it is open.
    if (wk::init_screen() != 0) {
        std::fprintf(stderr, "test: %s\n", wk::init_error().c_str());
        std::exit(1);
    }
    load_colors();
    wk::Window* scr = wk::screen_window();
    wk::set_scroll(scr, false);
    g_win.screen = scr;
    g_win.head_left = wk::sub_window(scr, 4, 36, 1, 3);
    g_win.head_right = wk::sub_window(scr, 4, 36, 1, 41);
    g_win.title = wk::sub_window(scr, 2, 78, 6, 1);
    g_win.message = wk::sub_window(scr, 11, 78, 8, 1);
    g_win.prompt = wk::sub_window(scr, 1, 78, 19, 1);
    g_win.softkeys = wk::sub_window(scr, 3, 78, 21, 1);
    g_win.popup = nullptr;
    wk::erase(scr);
    for (wk::Window* w : {g_win.head_left, g_win.head_right, g_win.title, g_win.message,
                          g_win.prompt, g_win.softkeys})
        wk::set_attr(w, char_color());
    wk::set_attr(scr, border_color());
    wk::draw_box(scr, kVert, kHoriz);
    divider(scr, 20);
    divider(scr, 5);
    put_char(scr, 0, 0, kTopLeft);
    put_char(scr, 0, 79, kTopRight);
    put_char(scr, 24, 0, kBottomLeft);
    put_char(scr, 24, 79, kBottomRight);
    put_char(scr, 5, 0, kLeftJoin);
    put_char(scr, 20, 0, kLeftJoin);
    put_char(scr, 5, 79, kRightJoin);
    put_char(scr, 20, 79, kRightJoin);
    wk::refresh(scr);
    wk::set_attr(scr, char_color());
    clear_head_fields();
    default_softkeys();
    return 0;
}

int16_t console_close() {
    if (!console_is_open()) return 0;
    wk::erase(g_win.screen);
    wk::refresh(g_win.screen);
    wk::end_screen();
    key_hook(KEYHOOK_REMOVE);
    g_win = con::Windows{};
    con::forget_popup();
    con::reset_gauge_state();
    con::reset_menu_state();
    return 0;
}

void console_emergency_restore() noexcept { wk::emergency_restore(); }

wk::Window* console_window(ConWin w) {
    switch (w) {
        case ConWin::Screen: return g_win.screen;
        case ConWin::HeadLeft: return g_win.head_left;
        case ConWin::HeadRight: return g_win.head_right;
        case ConWin::Title: return g_win.title;
        case ConWin::Message: return g_win.message;
        case ConWin::Prompt: return g_win.prompt;
        case ConWin::Softkeys: return g_win.softkeys;
        case ConWin::Popup: return g_win.popup;
    }
    return nullptr;
}
