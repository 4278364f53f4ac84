// The clock check at start-up: the operator confirms or sets the date and
// the time of the program's clock (never the host's).
#pragma once

#include <string_view>

// The answer to "ENTER NEW DATE": valid when "%d/%d/%d" reads month, day and
// year with day 1-31, month 1-12, year 1980-2099.
bool parse_new_date(std::string_view text, int* month, int* day, int* year);
// The answer to "ENTER NEW TIME": "%d:%d:%d", hours 0-23, minutes and seconds 0-59.
bool parse_new_time(std::string_view text, int* hour, int* minute, int* second);
// Sets the date as DOS did: a day that the month does not have is refused and
// the date stays. False when refused.
bool set_dos_date(int year, int month, int day);

// Forgets that the check has run (a new program run in the same process).
void reset_clock_check();
