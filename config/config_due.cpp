// Calibration due dates of the inventory: instruments due within two weeks
// are a warning, an instrument past its date stops the station.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <chrono>
#include <cstdio>
#include <string>

#include "config/config.h"
#include "console/console.h"
#include "executive/os_err.h"
#include "platform/clock.h"

namespace {

namespace chr = std::chrono;

constexpr int kListLines = 11;  // ten instruments, then the latest further one

struct Date {
    int year, month, day;
    bool after(const Date& o) const {
        if (year != o.year) return year > o.year;
        if (month != o.month) return month > o.month;
        return day > o.day;
    }
};

Date from_days(chr::sys_days d) {
    const chr::year_month_day ymd(d);
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// A due year as written: four digits as they stand; two digits in the
// century that puts it within fifty years of this year, so "12/31/99" and
// "1/1/30" both mean what a technician writing them meant.
bool full_year(int y, int this_year, int* out) {
    if (y >= 1000 && y <= 9999) {
        *out = y;
        return true;
    }
    if (y < 0 || y > 99) return false;
    int full = this_year / 100 * 100 + y;
    if (full > this_year + 49) full -= 100;
    else if (full < this_year - 50) full += 100;
    *out = full;
    return true;
}

// Month, day and year of a due date "m/d/y"; false when it is not one.
bool scan_due(const std::string& text, int this_year, Date* out) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail);
    if (n < 3 || (n == 4 && tail != ' ' && tail != '\t')) return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    if (!full_year(y, this_year, &out->year)) return false;
    out->month = m;
    out->day = d;
    return true;
}

void add_line(Lines& list, const std::string& line) {
    if (static_cast<int>(list.size()) < kListLines) list.push_back(line);
    else list.back() = line;
}

}  // namespace

int16_t check_due_dates() {
    const plat::DateTime now = plat::clock_now();
    const chr::sys_days today_days = chr::year_month_day(chr::year(now.year), chr::month(now.month),
                                                         chr::day(now.day));
    const Date today = from_days(today_days);
    const Date ahead = from_days(today_days + chr::days(14));

    Lines two_weeks, past_due;
    std::string invalid;
    for (InstrEntry* e = inventory(); e; e = e->next) {
        const char* due = InstrEntry::text(e->due_date);
        if (std::string_view(due) == "n/a" || std::string_view(due) == "N/A") continue;
        Date d{};
        if (!scan_due(due, today.year, &d)) {
            invalid = std::string(InstrEntry::text(e->driver)) + " " + InstrEntry::text(e->id_number) +
                      " HAS INVALID DUE DATE IN GPIB CONFIG FILE";
            continue;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%s unit #: %d pool #: %s due: %s", InstrEntry::text(e->driver),
                      e->unit, InstrEntry::text(e->id_number), due);
        if (today.after(d)) add_line(past_due, line);
        else if (ahead.after(d)) add_line(two_weeks, line);
    }

    if (!two_weeks.empty()) {
        show_title("WARNING! The following instruments are within two",
                   "weeks of their calibration due date.");
        show_and_wait(two_weeks);
    }
    if (!past_due.empty()) {
        show_title("WARNING! The following instruments are past their", "calibration due date.");
        show_and_wait(past_due);
        post_error("DRIVER ERROR-> AT LEAST ONE INSTRUMENT IS PAST DUE FOR CALIBRATION");
        return -1;
    }
    if (!invalid.empty()) {
        post_error(invalid);
        return -1;
    }
    return 0;
}
