// The pop-up box.
#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

namespace {
constexpr int kRows = 4;
constexpr int kCols = 60;

std::string cut(std::string_view s) {
    if (s.size() <= kCols) return std::string(s);
    return std::string(s.substr(0, 57)) + "***";
}

void centred(int row, const char* line) {
    if (!line) return;
    const std::string s = cut(line);
    con::put_at(g_win.popup, row, static_cast<int>((kCols - s.size()) / 2), s);
}
}  // namespace

namespace con {
void forget_popup() { g_win.popup = nullptr; }
}  // namespace con

void popup_message(const std::string& line1, const std::string& line2) {
    popup_message(line1.c_str(), line2.c_str());
}

void popup_message(const char* line1, const char* line2) {
    if (con::headless()) {
        Lines block;
        if (line1) block.push_back(line1);
        if (line2) block.push_back(line2);
        return con::print_headless(block);
    }
    if (!g_win.popup) {
        con::Critical cs;
        g_win.popup = wk::new_window(kRows, kCols, (25 - kRows) / 2, (80 - kCols) / 2);
        wk::set_scroll(g_win.popup, false);
        set_color(g_win.popup, warn_color());
    }
    set_color(g_win.popup, warn_color());
    for (int r = 0; r < kRows; ++r) con::put_at(g_win.popup, r, 0, std::string(kCols, ' '));
    centred(0, line1);
    centred(1, line2);
    centred(3, "PRESS RETURN KEY TO CONTINUE");
    discard_typeahead();
    wk::refresh(g_win.popup);
    con::wait_for_return();
    refresh_message();
}
