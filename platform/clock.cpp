#include "platform/clock.h"

#include <atomic>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/brk.h"

namespace plat {

namespace {

using namespace std::chrono;

const steady_clock::time_point g_start = steady_clock::now();
std::atomic<int64_t> g_skip_us{0};     // program time added by fast waits
std::atomic<int64_t> g_offset_us{0};   // program clock minus host clock
std::atomic<bool> g_fast{false};

int64_t host_epoch_us() {
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t program_epoch_us() { return host_epoch_us() + g_offset_us.load() + g_skip_us.load(); }

}  // namespace

DateTime clock_now() {
    const int64_t us = program_epoch_us();
    std::time_t secs = static_cast<std::time_t>(us / 1000000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    DateTime dt;
    dt.year = tm.tm_year + 1900;
    dt.month = tm.tm_mon + 1;
    dt.day = tm.tm_mday;
    dt.hour = tm.tm_hour;
    dt.minute = tm.tm_min;
    dt.second = tm.tm_sec;
    dt.hundredths = static_cast<int>((us / 10000) % 100);
    dt.weekday = tm.tm_wday;
    return dt;
}

void clock_set(const DateTime& dt) {
    std::tm tm{};
    tm.tm_year = dt.year - 1900;
    tm.tm_mon = dt.month - 1;
    tm.tm_mday = dt.day;
    tm.tm_hour = dt.hour;
    tm.tm_min = dt.minute;
    tm.tm_sec = dt.second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const int64_t want = static_cast<int64_t>(t) * 1000000 + dt.hundredths * 10000;
    g_offset_us.store(want - host_epoch_us() - g_skip_us.load());
}

void clock_set_date(int year, int month, int day) {
    DateTime dt = clock_now();
    dt.year = year;
    dt.month = month;
    dt.day = day;
    clock_set(dt);
}

void clock_set_time(int hour, int minute, int second, int hundredths) {
    DateTime dt = clock_now();
    dt.hour = hour;
    dt.minute = minute;
    dt.second = second;
    dt.hundredths = hundredths;
    clock_set(dt);
}

int64_t clock_us() {
    return duration_cast<microseconds>(steady_clock::now() - g_start).count() + g_skip_us.load();
}

uint32_t bios_ticks() {
    const DateTime dt = clock_now();
    const int64_t hs = dt.hour * 360000LL + dt.minute * 6000LL + dt.second * 100LL + dt.hundredths;
    return static_cast<uint32_t>(hs * 1193180LL / 65536LL / 100LL);
}

void set_fast_clock(bool on) { g_fast.store(on); }
bool fast_clock() { return g_fast.load(); }

void sleep_us(int64_t us) {
    if (us <= 0) {
        break_check();
        return;
    }
    if (g_fast.load()) {
        break_check();
        g_skip_us.fetch_add(us);
        return;
    }
    const int64_t end = clock_us() + us;
    for (;;) {
        break_check();
        const int64_t left = end - clock_us();
        if (left <= 0) return;
        std::this_thread::sleep_for(microseconds(left < 10000 ? left : 10000));
    }
}

void poll_pause() {
    break_check();
    if (g_fast.load()) {
        g_skip_us.fetch_add(1000);
    } else {
        std::this_thread::sleep_for(microseconds(200));
    }
}

std::string ctime_text() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateTime t = clock_now();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[t.weekday % 7],
                  kMonths[(t.month + 11) % 12], t.day, t.hour, t.minute, t.second, t.year);
    return buf;
}

}  // namespace plat
