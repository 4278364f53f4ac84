// Title lines and the fitting of lines.
#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

namespace {
constexpr size_t kWidth = 76;
}

std::string fit_line(std::string_view line) {
    if (line.size() <= kWidth) return std::string(line);
    return std::string(line.substr(0, 60)) + "<LINE TRUNCATED>";
}

std::string center_line(std::string_view line) {
    std::string s;
    if (line.size() < kWidth) s.assign((kWidth - line.size()) / 2, ' ');
    s.append(line);
    if (s.size() < kWidth) s.append(kWidth - s.size(), ' ');
    return s;
}

void show_title(const char* line1, const char* line2) {
    if (con::headless()) {
        con::print_headless(line2 ? Lines{line1 ? line1 : "", line2} : Lines{line1 ? line1 : ""});
        return;
    }
    wk::erase(g_win.title);
    set_color(g_win.title, high_color());
    con::put_at(g_win.title, 0, 1, center_line(fit_line(line1 ? line1 : "")));
    if (line2) con::put_at(g_win.title, 1, 1, center_line(fit_line(line2)));
    set_color(g_win.title, char_color());
    wk::move(g_win.title, 0, 76);
    wk::refresh(g_win.title);
}

void show_title(const std::string& line1) { show_title(line1.c_str(), nullptr); }

void show_title(const std::string& line1, const std::string& line2) {
    show_title(line1.c_str(), line2.c_str());
}
