// Placing a block of lines in the message window.
#include <algorithm>

#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

namespace con {

const char* const kTooManyLines = "<MESSAGE TRUNCATED - TOO MANY LINES>";

void place_block(const Lines& block) {
    if (headless()) return print_headless(block);
    wk::erase(g_win.message);
    const int n = static_cast<int>(block.size());
    const int first = std::max(0, (10 - n) / 2);
    size_t longest = 0;
    for (const auto& l : block) longest = std::max(longest, l.size());
    const int col = longest < 76 ? static_cast<int>((76 - longest) / 2) : 1;
    for (int i = 0; i < n; ++i) {
        const int row = first + i;
        if (row == 10 && i + 1 < n) {
            put_at(g_win.message, 10, 1, center_line(kTooManyLines));
            break;
        }
        put_at(g_win.message, row, col, fit_line(block[i]));
    }
    wk::refresh(g_win.message);
}

}  // namespace con

void show_message(const Lines& block) { con::place_block(block); }
void show_message(const std::string& line) { con::place_block(Lines{line}); }
