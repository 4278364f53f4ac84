// Tick waits, instruction rows, temperature and humidity.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/drvr_misc.h"

#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "executive/globals.h"
#include "platform/clock.h"

void wait_ms(int ms) {
    const int n = ms > 0 ? (ms + 54) / 55 : 0;
    uint32_t last = plat::bios_ticks();
    for (int changes = 0; changes < n + 1;) {
        plat::poll_pause();
        const uint32_t now = plat::bios_ticks();
        if (now != last) {
            ++changes;
            last = now;
        }
    }
}

void wait_seconds(double seconds) { wait_ms(static_cast<int>(seconds * 1000.0)); }

void show_rows(const std::vector<std::string>& rows) {
    constexpr size_t kMostRows = 11;
    Lines block;
    for (const std::string& row : rows) {
        if (row.empty() || block.size() == kMostRows) break;
        block.push_back(row.substr(0, ROW_WIDTH));
    }
    show_and_wait(block);
}

namespace {

// Asks with `prompt` until the value lies within low..high; a value outside
// rings the bell.
double ask_within(const char* prompt, double start, double low, double high) {
    double value = start;
    bool asked = false;
    while (value < low || value > high) {
        if (asked) beep();
        float entered = 0;
        ask_number(prompt, &entered);
        value = entered;
        asked = true;
    }
    return value;
}

std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

int16_t Temperature(double* result) {
    const double t = ask_within("PLEASE ENTER THE TEMPERATURE IN DEGREES CENTIGRADE (Up to 6 chars.)", -100, -70, 100);
    *result = t;
    g_run.info[INFO_TEMPERATURE] = two_decimals(t);
    return 0;
}

int16_t Humidity(double* result) {
    const double h = ask_within("PLEASE ENTER THE HUMIDITY PERCENTAGE (Up to 5 chars.)", -1, 0, 100);
    *result = h;
    g_run.info[INFO_HUMIDITY] = two_decimals(h);
    return 0;
}
