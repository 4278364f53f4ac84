// Waits on the tick count, operator instructions in rows, and the
// temperature and humidity the operator enters for the data log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Waits `ms` milliseconds on the BIOS tick count: n + 1 changes of the count,
// n = ms / 55 rounded up (so at least one tick, about 55 ms).
void wait_ms(int ms);
// wait_ms of seconds * 1000.
void wait_seconds(double seconds);

// Width of one instruction row.
constexpr int ROW_WIDTH = 78;
// Shows the rows up to the first empty one, at most eleven, and waits for
// RETURN.
void show_rows(const std::vector<std::string>& rows);

// Asks until the operator enters a temperature of -70 to 100 degrees
// centigrade; stores it and makes it info string 1 ("%.2f"). 0.
int16_t Temperature(double* result);
// The same for a humidity of 0 to 100 percent, info string 0. 0.
int16_t Humidity(double* result);
