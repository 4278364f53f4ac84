// The settings screen with its change menus, and the printer status.
#include "executive/os_chg_control.h"

#include <cstdio>

#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "executive/os_sel_mode.h"
#include "help/help.h"
#include "platform/clock.h"
#include "platform/printer.h"

namespace {
constexpr size_t kLineMax = 62;
constexpr int kChangeKey = 4;

// A run-information field that nothing has set yet prints "NOT SET"; the
// settings' display texts print as they stand.
std::string or_not_set(const std::string& s) { return s.empty() ? "NOT SET" : s; }

std::string line(const char* format, const std::string& a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a.c_str());
    return std::string(buf).substr(0, kLineMax);
}

std::string line(const char* format, const std::string& a, const std::string& b) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return std::string(buf).substr(0, kLineMax);
}

std::string menu_value(const std::string& item) {
    size_t i = item.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : item.substr(i);
}

int16_t ask(const char* title, const Lines& items) {
    show_title(title);
    int16_t choice = select_item(items, 0);
    clear_title();
    return choice;
}

void change_fail() {
    static const Lines items = {" DON'T CHANGE", " ASK", " CONTINUE", " ABORT"};
    int16_t c = ask("SELECT THE NEW VALUE FOR MOSKFAIL", items);
    if (c >= 1 && c <= 3) {
        FailMode = static_cast<int16_t>(c - 1);
        g_settings.fail = menu_value(items[c]);
    }
    g_loop_spec.action = FailMode;
}

void change_hardcopy() {
    static const Lines items = {" DON'T CHANGE", " NORMAL", " FAIL", " OFF"};
    int16_t c = ask("SELECT THE NEW VALUE FOR MOSKHARDCOPY", items);
    if (c == 1 || c == 2) {
        if (printer_status() == "ON-LINE") {
            g_settings.hardcopy = menu_value(items[c]);
        } else {
            show_warning(Lines{"PRINTER UNAVAILABLE", "MOSKHARDCOPY IS BEING SET TO OFF"});
            g_settings.hardcopy = "OFF";
        }
    } else if (c == 3) {
        g_settings.hardcopy = "OFF";
    }
}

void change_log() {
    static const Lines items = {" DON'T CHANGE", " ON", " OFF", " DEBUG", " FAIL"};
    static const int16_t modes[] = {0, LOG_ON, LOG_OFF, LOG_DEBUG, LOG_FAIL};
    int16_t c = ask("SELECT THE NEW VALUE FOR MOSKLOG", items);
    if (c >= 1 && c <= 4) {
        LogMode = modes[c];
        g_settings.log = menu_value(items[c]);
    }
}

void change_leep() {
    static const Lines items = {
        "  DON'T CHANGE", "  1", "  2", "  3", "  4", "  5", "  6", "  7", "  8", " 9", " 10"};
    int16_t c = ask("SELECT THE NEW VALUE FOR MOSKLEEP", items);
    if (c >= 1 && c <= 10) {
        g_settings.leep = menu_value(items[c]);
        g_settings.trace_wait = c;
    }
}

void change_trace() {
    static const Lines items = {" DON'T CHANGE", " ON",  " OFF", " G",   " O",  " L",  " D",
                                " GO",           " GL",  " GD",  " OL",  " OD", " LD", " GOL",
                                " GOD",          " GLD", " OLD", " GOLD"};
    int16_t c = ask("SELECT THE NEW VALUE FOR MOSKTRACE", items);
    if (c < 1 || c >= static_cast<int16_t>(items.size())) return;
    const std::string value = menu_value(items[c]);
    g_settings.trace = value;
    g_trace = TraceFlags{};
    if (value == "ON") {
        g_trace = TraceFlags{true, true, true, true};
    } else if (value != "OFF") {
        for (char ch : value) {
            if (ch == 'G') g_trace.gpib = true;
            if (ch == 'O') g_trace.monitor = true;
            if (ch == 'L') g_trace.log = true;
            if (ch == 'D') g_trace.driver = true;
        }
    }
}

void restore_topic() {
    if (set_help_topic(g_help_topic) != 0) system_error();
}
}  // namespace

std::string from_revision_word(std::string_view id) {
    size_t i = 0;
    for (int word = 0; word < 2; ++word) {
        while (i < id.size() && id[i] == ' ') ++i;
        while (i < id.size() && id[i] != ' ') ++i;
    }
    while (i < id.size() && id[i] == ' ') ++i;
    return std::string(id.substr(i));
}

Lines settings_lines() {
    Lines l;
    l.push_back(line("  ZEDIZE REV: %s", or_not_set(from_revision_word(MOSK_RCSID))));
    l.push_back(line("  APPL REV  : %s", or_not_set(from_revision_word(APPL_RCSID))));
    l.push_back(line("  MOSKFILES : %s", g_moskfiles_set ? g_moskfiles : std::string("NOT SET")));
    // The run information starts as empty texts: not known yet shows empty.
    l.push_back(line("  DALOG PATH: %s", g_run.datalog_path));
    l.push_back(line("  TEST RCS  : %-13s   CONTROL RCS  : %-13s", g_run.test_revision,
                     g_run.info[INFO_CONTROL_REVISION]));
    l.push_back(line("  SEQUENCE  : %-13s   SEQ. RCS : %s", g_run.sequence_display,
                     g_run.sequence_revision));
    l.push_back(line("  MOSKPRINT : %-13s * MOSKFAIL : %s", g_settings.print, g_settings.fail));
    l.push_back(line("* MOSKLOG   : %-13s * MOSKTRACE: %s", g_settings.log, g_settings.trace));
    l.push_back(
        line("* MOSKLEEP  : %-13s * MOSKHARDCOPY: %s", g_settings.leep, g_settings.hardcopy));
    l.push_back(line("  PRINTER STATUS: %s", printer_status()));
    l.push_back("  ");
    return l;
}

void settings_screen() {
    if (set_help_topic("Display Control Var.") != 0) system_error();
    for (;;) {
        show_title("CURRENT MOSK GLOBAL AND ENVIRONMENT VARIABLES",
                   "VARIABLES WHICH MAY BE CHANGED ARE INDICATED WITH ASTERISKS");
        set_softkey(7, "CHG CONTROL", "VARIABLES", static_cast<uint8_t>(kChangeKey));
        int16_t key = wait_return(settings_lines(), 0);
        default_softkeys();
        if (key == kChangeKey) change_menu();
        restore_topic();
        if (key != kChangeKey) break;
    }
    clear_title();
}

int16_t change_menu() {
    if (set_help_topic("Change Control Var.") != 0) system_error();
    int16_t c =
        ask("SELECT THE VARIABLE YOU WISH TO CHANGE",
            {" NO CHANGES", " MOSKTRACE", " MOSKHARDCOPY", " MOSKLEEP", " MOSKFAIL", " MOSKLOG"});
    switch (c) {
    case 1: change_trace(); break;
    case 2: change_hardcopy(); break;
    case 3: change_leep(); break;
    case 4: change_fail(); break;
    case 5: change_log(); break;
    default: break;
    }
    return c;
}

std::optional<std::string> printer_status_text(uint8_t s) {
    if (s == (plat::PRN_NOT_BUSY | plat::PRN_SELECTED)) return "ON-LINE";
    if (s & plat::PRN_IO_ERROR) return "OFF-LINE";
    if ((s & plat::PRN_NOT_BUSY) || !(s & plat::PRN_SELECTED) || (s & plat::PRN_OUT_OF_PAPER))
        return "UNAVAILABLE";
    return std::nullopt;
}

std::string printer_status() {
    constexpr int64_t kNoteEvery = 5'000'000;  // microseconds
    int64_t last_note = plat::clock_us();
    bool noted = false;
    for (;;) {
        if (auto text = printer_status_text(plat::printer_status_byte())) {
            if (noted) clear_prompt();
            return *text;
        }
        if (plat::clock_us() - last_note >= kNoteEvery) {
            show_prompt("printer status is busy ...");
            beep();
            noted = true;
            last_note = plat::clock_us();
        }
        plat::poll_pause();
    }
}
