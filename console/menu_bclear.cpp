// Clearing and refreshing windows.
#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

void clear_title() {
    wk::erase(g_win.title);
    wk::refresh(g_win.title);
}

void clear_message() {
    wk::erase(g_win.message);
    wk::refresh(g_win.message);
}

void clear_title_and_message() {
    clear_title();
    clear_message();
}

void repaint_screen() {
    wk::refresh(g_win.screen);
    wk::repaint();
}

void refresh_message() { wk::refresh(g_win.message); }
