// The program's clock.
//
// The real clock follows the host. The fast clock (the simulated station's
// default) makes waits pass at once: a sleep moves program time forward
// instead of waiting, so minutes of settling time cost nothing. Setting the
// date or time changes only the program's own clock (an offset kept for the
// run), never the host's.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct DateTime {
    int year = 1980;   // four digits
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int hour = 0;      // 0-23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
    int weekday = 0;   // 0 = Sunday
};

// Date and time of day of the program's clock.
DateTime clock_now();
// Sets the program's clock (date and time) by keeping an offset to the host.
void clock_set(const DateTime& dt);
void clock_set_date(int year, int month, int day);
void clock_set_time(int hour, int minute, int second, int hundredths);

// The program's date and time as the C library's ctime writes it: 26
// characters with the line feed ("Wed Jun 30 21:49:08 1993\n").
std::string ctime_text();
// Monotonic program time in microseconds since the program started.
int64_t clock_us();

// BIOS-style tick count since midnight (about 18.2 ticks a second).
uint32_t bios_ticks();

void set_fast_clock(bool on);
bool fast_clock();

// Waits `us` microseconds of program time in short slices, checking for a
// break at every slice (see brk.h). With the fast clock the time passes at once.
void sleep_us(int64_t us);

// One short pause of a polling loop (a GPIB wait, a DUT wait): checks for a
// break and lets a little program time pass (about a millisecond).
void poll_pause();

}  // namespace plat
