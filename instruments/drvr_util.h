// What the model drivers share: keyword maps, range and tolerance
// tables, range-checked sending, accuracy-unit keywords, level conversions,
// numbers with SI prefixes, relay dispatch and the drivers' messages.
//
//   constexpr KeywordRow kOnOff[] = {{"ON", "Z1"}, {"OFF", "Z0"}};
//   const char* s = map_keyword(w[1], kOnOff);           // "Z1", or nullptr
//   constexpr RangeRow kRanges[] = {{10, 5}, {1, 4}, {-1.0, 3}};
//   range_code(5, kRanges) == 4;
//   send_in_range(v, "VO %f", -30, 30, "VOLT", "PS");    // writes, or refuses
#pragma once

#include <cstdint>
#include <span>
#include <string>

// ---- Tables ----

// A keyword of the command language and the instrument's string for it.
struct KeywordRow {
    const char* text;
    const char* value;
};
// The value of `text` (compared exactly), or nullptr (also for no text).
const char* map_keyword(const char* text, std::span<const KeywordRow> map);

// Range table rows, in descending order of limit; the last row's limit is
// -1.0.
struct RangeRow {
    double limit;
    int16_t code;
};
// The code of the first row whose limit is below the value (the last row's
// code when none is).
int16_t range_code(double value, std::span<const RangeRow> table);

// Tolerance table rows: the values low <= v < high have the first (LOW)
// and second (HIGH) figure.
struct SpecRow {
    double low, high, first, second;
};
// Stores the row's first (which 1) or second (which 2) figure for `value` in
// *result (another `which` leaves it 0). 0; or -1 after "DRIVER ERROR-> NO
// SPEC'S VALUE FOR %s %s COMMAND %lf" when no row holds the value.
int16_t spec_value(const char* label, const char* command, double value, int which,
                   std::span<const SpecRow> table, double* result);

// Writes the value formatted with `format` (one double conversion) when
// minimum <= value <= maximum; else "DRIVER ERROR-> %g %s WOULD EXCEED %s
// RANGE" (value, quantity, label) and -1, with nothing written.
int16_t send_in_range(double value, const char* format, double minimum, double maximum,
                      const char* quantity, const char* label);

// ---- Units and conversions ----

enum UnitCode : int16_t {
    UNIT_VOLT = 0, UNIT_AMP = 1, UNIT_SEC = 2, UNIT_HZ = 3, UNIT_OHM = 4, UNIT_RATIO = 5,
    UNIT_DC = 6, UNIT_AC = 7, UNIT_WIDTH = 8, UNIT_PERIOD = 9, UNIT_EXTB = 10,
};
// The code of an accuracy-unit keyword (any case); -1 after "DRIVER ERROR->
// CAN NOT IDENTIFY <%s> ARGUMENT".
int16_t unit_code(const char* text);

// Volts peak to peak into 50 ohms of a level in dBm, and back.
double dbm_to_vpp(double dbm);
double vpp_to_dbm(double vpp);

// The value with `digits` significant digits (1..12) and an SI prefix:
// 50e6 with 3 digits is "50.0 M", 0.0015 with 2 "1.5 m", 5 with 6 "5.00000 ".
std::string format_si(double value, int digits);

// ---- Relay units ----

using RelayHandler = int16_t (*)(const char* command, const char* argument);
struct RelayRow {
    const char* driver;
    RelayHandler handler;
};
// Calls the handler of the row for `driver`; "DRIVER ERROR-> <%s> NOT
// SUPPORTED" and -1 when there is none.
int16_t relay_dispatch(const char* driver, const char* command, const char* argument,
                       std::span<const RelayRow> table);

// ---- Messages: each posts its text and returns -1 ----

int16_t err_no_argument(const char* what);                         // NO ARGUMENT GIVEN FOR %s COMMAND.
int16_t err_no_spec_argument(const char* command);
int16_t err_illegal_argument(const char* command, const char* argument);
int16_t err_internal(const char* instrument);                      // %s HAS INTERNAL ERROR
int16_t err_over_ranged(const char* instrument);                   // %s OVER RANGED
int16_t err_over_range_value(double value, const char* label, const char* command);
int16_t err_exceed_range(double value, const char* quantity, const char* label);
int16_t err_no_spec_value(const char* label, const char* command, double value);
int16_t err_no_tolerance(const char* command);
int16_t err_accuracy_units(const char* label, const char* units);
int16_t err_no_manual_driver(const char* driver);
// "DRIVER ERROR-> <%s> NOT SUPPORTED"
int16_t err_not_supported(const char* driver);
// Any text built from a printf format, posted; -1.
int16_t err_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Numbers in arguments ----

// True when the whole text is one decimal number (sign, point and exponent
// allowed); the value in *value.
bool parse_number(const char* text, double* value);
