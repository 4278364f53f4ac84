// The driver's timer: milliseconds of the time of day since the start of the
// operation.
#include "gpib/gpib_internal.h"
#include "platform/clock.h"

namespace gpib {

namespace {
int32_t time_of_day_ms() {
    const plat::DateTime t = plat::clock_now();
    return t.hour * 3600000 + t.minute * 60000 + t.second * 1000 + t.hundredths * 10;
}
}  // namespace

void timer_start() { g_timer_start = time_of_day_ms(); }

int32_t timer_elapsed() {
    int32_t d = time_of_day_ms() - g_timer_start;
    if (d < 0) d += 86400000;  // midnight passed
    return d;
}

}  // namespace gpib
