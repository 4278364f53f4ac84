// The console's four colours.
#include <cstdlib>

#include "console/console.h"
#include "console/console_state.h"
#include "platform/env.h"
#include "platform/wkit.h"

namespace {

ConsoleColors g_colors;

// A value that begins with a decimal whole number in 0-255 replaces `color`.
void read_color(const char* name, uint8_t& color) {
    const auto v = plat::env_get(name);
    if (!v) return;
    const char* s = v->c_str();
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end == s) return;
    if (n < 0 || n > 255) return;
    color = static_cast<uint8_t>(n);
}

}  // namespace

void load_colors() {
    if (plat::wk::monochrome()) {
        g_colors = ConsoleColors{7, 7, 112, 112};
        return;
    }
    g_colors = ConsoleColors{};
    read_color("MOSKBORDCOLOR", g_colors.border);
    read_color("MOSKCHARCOLOR", g_colors.chars);
    read_color("MOSKHIGHCOLOR", g_colors.high);
    read_color("MOSKWARNCOLOR", g_colors.warn);
}

const ConsoleColors& console_colors() { return g_colors; }
uint8_t border_color() { return g_colors.border; }
uint8_t char_color() { return g_colors.chars; }
uint8_t high_color() { return g_colors.high; }
uint8_t warn_color() { return g_colors.warn; }

void set_color(plat::wk::Window* w, uint8_t color) { plat::wk::set_attr(w, color); }
void set_color(ConWin w, uint8_t color) { set_color(console_window(w), color); }

void restore_window_colors() {
    for (ConWin w : {ConWin::HeadLeft, ConWin::HeadRight, ConWin::Title, ConWin::Message,
                     ConWin::Prompt, ConWin::Softkeys, ConWin::Screen})
        set_color(w, char_color());
}
