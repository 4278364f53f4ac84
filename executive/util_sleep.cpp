// Delays on the time of day. The waits sleep in short slices on the program's
// clock (a break is noticed at every slice); with the fast clock they pass at
// once.
#include "executive/util_sleep.h"

#include "platform/clock.h"

namespace {
constexpr int32_t kDay = 8640000;  // hundredths in a day
constexpr int64_t kUsPerHundredth = 10000;
}  // namespace

int32_t time_hundredths() {
    const plat::DateTime t = plat::clock_now();
    return t.hour * 360000 + t.minute * 6000 + t.second * 100 + t.hundredths;
}

void sleep_hundredths(int32_t count) {
    int32_t now = time_hundredths();
    int64_t target = static_cast<int64_t>(now) + count;
    if (target >= kDay) {
        // The target lies after midnight: first wait for the day to turn.
        const int32_t start = now;
        while ((now = time_hundredths()) >= start)
            plat::sleep_us((kDay - now) * kUsPerHundredth);
        target -= kDay;
    }
    // A wait whose target lies just before midnight may end after it; the
    // time of day has then gone back, and the target has passed.
    while (now < target) {
        plat::sleep_us((target - now) * kUsPerHundredth);
        const int32_t later = time_hundredths();
        if (later < now) break;
        now = later;
    }
}

void sleep_secs(int32_t count) { sleep_hundredths(count * 100); }
