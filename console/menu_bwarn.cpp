// The warning box.
#include <algorithm>

#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

void show_warning(const Lines& block) {
    if (con::headless()) return con::print_headless(block);
    wk::erase(g_win.message);
    set_color(g_win.message, warn_color());
    for (int r = 0; r < 10; ++r) con::put_at(g_win.message, r, 1, std::string(76, ' '));
    const int n = static_cast<int>(block.size());
    const int first = std::max(0, (10 - n) / 2);
    for (int i = 0; i < n; ++i) {
        const int row = first + i;
        if (row == 10 && i + 1 < n) {
            con::put_at(g_win.message, 10, 1, center_line("<MESSAGE TRUNCATED - TOO MANY LINES>"));
            break;
        }
        con::put_at(g_win.message, row, 1, center_line(fit_line(block[i])));
    }
    set_color(g_win.message, char_color());
    wk::refresh(g_win.message);
    show_prompt("PRESS RETURN KEY TO CONTINUE");
    con::wait_for_return();
    clear_prompt();
    clear_message();
}

void show_warning(const std::string& line) { show_warning(Lines{line}); }
