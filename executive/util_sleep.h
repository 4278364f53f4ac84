// Delays on the time of day.
#pragma once

#include <cstdint>

// Time of day in hundredths of a second since midnight.
int32_t time_hundredths();
// Waits `count` hundredths of a second of the program's clock.
void sleep_hundredths(int32_t count);
// sleep_hundredths(count * 100).
void sleep_secs(int32_t count);
