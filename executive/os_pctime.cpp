// The clock check: once per program run the operator sees the date and time
// of the station's clock and may reset either.
#include "executive/os_pctime.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/states.h"
#include "help/help.h"
#include "platform/clock.h"

namespace {
bool g_checked = false;

// Three numbers in the format and nothing but blanks after them.
bool scan3(std::string_view text, const char* format, int* a, int* b, int* c) {
    std::string s(text);
    const std::string with_end = std::string(format) + "%n";
    int end = -1;
    if (std::sscanf(s.c_str(), with_end.c_str(), a, b, c, &end) != 3 || end < 0) return false;
    return s.find_first_not_of(' ', static_cast<size_t>(end)) == std::string::npos;
}

void ask_new_date() {
    const Lines prompt = {"PRESS RETURN KEY FOR NO CHANGES,", "             OR",
                          "ENTER NEW DATE IN THE FORMAT \"mm/dd/yyyy\".", "  ",
                          "PRESS RETURN KEY WHEN YOU ARE FINISHED."};
    for (;;) {
        std::string answer = ask_string(prompt);
        if (answer.empty()) return;
        int month, day, year;
        // A day the month does not have is refused by the clock like any
        // other invalid date.
        if (parse_new_date(answer, &month, &day, &year) && set_dos_date(year, month, day)) return;
        show_warning("NEW DATE IS NOT VALID");
    }
}

void ask_new_time() {
    const Lines prompt = {"PRESS RETURN KEY FOR NO CHANGES,",
                          "               OR",
                          "ENTER NEW TIME IN THE FORMAT \"hour:minute:second\".",
                          "  ",
                          "PRESS RETURN KEY WHEN YOU ARE FINISHED.",
                          "NOTE: THIS IS A 24 HOUR TIME."};
    for (;;) {
        std::string answer = ask_string(prompt);
        if (answer.empty()) return;
        int hour, minute, second;
        if (parse_new_time(answer, &hour, &minute, &second)) {
            plat::clock_set_time(hour, minute, second, 0);
            return;
        }
        show_warning("NEW TIME IS NOT VALID");
    }
}
}  // namespace

bool parse_new_date(std::string_view text, int* month, int* day, int* year) {
    if (!scan3(text, "%d/%d/%d", month, day, year)) return false;
    return *day >= 1 && *day <= 31 && *month >= 1 && *month <= 12 && *year >= 1980 && *year <= 2099;
}

bool parse_new_time(std::string_view text, int* hour, int* minute, int* second) {
    if (!scan3(text, "%d:%d:%d", hour, minute, second)) return false;
    return *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59 && *second >= 0 &&
           *second <= 59;
}

bool set_dos_date(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last) return false;
    plat::clock_set_date(year, month, day);
    return true;
}

void reset_clock_check() { g_checked = false; }

int check_pc_clock() {
    if (g_checked) return 0;
    if (set_help_topic("Setting system time") != 0) system_error();
    set_softkey(7, "  DATE ", "  RESET ", "D");
    set_softkey(8, "  TIME ", "  RESET ", "T");
    for (;;) {
        clear_title_and_message();
        plat::DateTime now = plat::clock_now();
        char date[40], time[40];
        std::snprintf(date, sizeof date, "PC Date:  %02d/%02d/%04d", now.month, now.day, now.year);
        std::snprintf(time, sizeof time, "PC Time:  %02d:%02d:%02d", now.hour, now.minute,
                      now.second);
        show_title("Verify date/time; Press F7 to reset the date,",
                   "Press F8 to reset the time, or Press RETURN KEY to continue");
        show_message(Lines{date, time});
        show_prompt("INPUT:");
        int key = read_key();
        if (key == '\n' || key == '\r') break;
        // The question replaces the check's own lines, title included.
        if (key == 'D') {
            clear_title_and_message();
            ask_new_date();
        } else if (key == 'T') {
            clear_title_and_message();
            ask_new_time();
        }
    }
    clear_title_and_message();
    clear_prompt();
    clear_softkey(7);
    clear_softkey(8);
    g_checked = true;
    if (set_help_topic(g_help_topic) != 0) return system_error();
    return 0;
}
