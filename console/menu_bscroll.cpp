// Scrolling output in the message window.
#include "console/console.h"
#include "console/console_state.h"
#include "platform/keyboard.h"

namespace wk = plat::wk;
using con::g_win;

namespace {

constexpr const char* kPause = "PRESS RETURN KEY TO PAUSE";

// Takes every waiting key; true when one of them was RETURN.
bool return_waiting() {
    bool ret = false;
    while (plat::kbd_hit()) ret = read_key() == plat::keys::RETURN || ret;
    return ret;
}

// Restores the message window when the output ends, also on a break.
struct ScrollScope {
    bool highlight;
    explicit ScrollScope(bool hl) : highlight(hl) {
        wk::set_scroll(g_win.message, true);
        con::write_prompt(kPause, false);
        if (highlight) set_color(g_win.message, high_color());
    }
    ~ScrollScope() {
        wk::set_scroll(g_win.message, false);
        if (highlight) set_color(g_win.message, char_color());
    }
    ScrollScope(const ScrollScope&) = delete;
    ScrollScope& operator=(const ScrollScope&) = delete;
};

void scroll_block(const Lines& block, bool highlight, bool paged) {
    if (con::headless()) return con::print_headless(block);
    ScrollScope scope(highlight);
    for (size_t i = 0; i < block.size(); ++i) {
        wk::refresh(g_win.message);
        wk::scroll_up(g_win.message);
        con::put_at(g_win.message, 10, 1, fit_line(block[i]));
        wk::refresh(g_win.message);
        if (return_waiting()) pause_output();
        if (paged && i % 10 == 0 && i >= 10) pause_output();
    }
    if (paged) pause_output();
    clear_prompt();
}

}  // namespace

void pause_output() {
    show_prompt("PRESS RETURN KEY TO CONTINUE");
    con::wait_for_return();
    show_prompt(kPause);
}

void scroll_lines(const Lines& block) { scroll_block(block, false, false); }
void scroll_lines(const std::string& line) { scroll_block(Lines{line}, false, false); }
void scroll_lines_highlight(const std::string& line) { scroll_block(Lines{line}, true, false); }
void scroll_lines_paged(const Lines& block) { scroll_block(block, false, true); }
