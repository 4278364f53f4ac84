// The adjustment gauge.
#include "console/console.h"
#include "console/console_state.h"
#include "executive/os_err.h"

namespace wk = plat::wk;
using con::g_win;

namespace {

bool g_drawn = false;
int g_last_col = 7;

void mark(int row, int col) {
    set_color(g_win.message, high_color());
    con::put_at(g_win.message, row, col, "*");
    set_color(g_win.message, char_color());
}

bool short_label(const std::string& s) { return !s.empty() && s.size() <= 7; }

void draw_gauge(const Lines& labels) {
    clear_message();
    con::put_at(g_win.message, 3, 7, std::string(61, '|'));
    con::put_at(g_win.message, 5, 7, std::string(61, '|'));
    con::put_at(g_win.message, 4, 7, std::string(61, '-'));
    mark(5, 37);
    mark(3, 37);
    if (labels.size() >= 3 && short_label(labels[0]) && short_label(labels[1]) &&
        short_label(labels[2])) {
        con::put_at(g_win.message, 6, 7, labels[0]);
        con::put_at(g_win.message, 6, 37 - static_cast<int>(labels[1].size()) / 2, labels[1]);
        con::put_at(g_win.message, 6, 68 - static_cast<int>(labels[2].size()), labels[2]);
    } else {
        con::put_at(g_win.message, 6, 7,
                    "-100                          0                          +100");
    }
    g_drawn = true;
}

}  // namespace

namespace con {
void reset_gauge_state() {
    g_drawn = false;
    g_last_col = 7;
}
}  // namespace con

int16_t show_adjust_position(int position, const Lines& labels) {
    if (position < 0 || position > 60) {
        show_title("BAD BODY_ADJUST POSITION");
        post_error("MOSK ERROR-> BODY ADJUST INDEX OUT OF RANGE [0,60]");
        return -1;
    }
    if (!g_drawn) draw_gauge(labels);
    con::put_at(g_win.message, 4, g_last_col, "-");
    mark(4, position + 7);
    g_last_col = position + 7;
    wk::refresh(g_win.message);
    return 0;
}

void reset_adjust_gauge() {
    g_drawn = false;
    clear_message();
}
