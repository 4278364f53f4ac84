// Tables, range checks, unit keywords, level conversions, SI formatting and
// the messages the model drivers share.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/drvr_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "executive/os_err.h"

namespace {

// Volts peak to peak of 0 dBm (1 mW) into 50 ohms: 2 * sqrt(2) * sqrt(0.05).
constexpr double kVppAt0dBm = 0.632455532;

const char* or_empty(const char* s) { return s ? s : ""; }

}  // namespace

const char* map_keyword(const char* text, std::span<const KeywordRow> map) {
    if (!text) return nullptr;
    for (const KeywordRow& r : map)
        if (std::strcmp(r.text, text) == 0) return r.value;
    return nullptr;
}

int16_t range_code(double value, std::span<const RangeRow> table) {
    for (const RangeRow& r : table)
        if (r.limit < value) return r.code;
    return table.empty() ? 0 : table.back().code;
}

int16_t spec_value(const char* label, const char* command, double value, int which,
                   std::span<const SpecRow> table, double* result) {
    for (const SpecRow& r : table) {
        if (r.low <= value && value < r.high) {
            if (which == 1) *result = r.first;
            else if (which == 2) *result = r.second;
            return 0;
        }
    }
    return err_no_spec_value(label, command, value);
}

int16_t send_in_range(double value, const char* format, double minimum, double maximum,
                      const char* quantity, const char* label) {
    if (!(minimum <= value && value <= maximum)) return err_exceed_range(value, quantity, label);
    char buf[128];
    std::snprintf(buf, sizeof buf, format, value);
    return instr_write(buf);
}

int16_t unit_code(const char* text) {
    struct Row {
        const char* text;
        int16_t code;
    };
    static constexpr Row kUnits[] = {
        {"VOLT", UNIT_VOLT},   {"VOLTS", UNIT_VOLT}, {"AMP", UNIT_AMP},     {"AMPS", UNIT_AMP},
        {"AMPERES", UNIT_AMP}, {"SEC", UNIT_SEC},    {"SECS", UNIT_SEC},    {"SECONDS", UNIT_SEC},
        {"HZ", UNIT_HZ},       {"HERTZ", UNIT_HZ},   {"OHM", UNIT_OHM},     {"OHMS", UNIT_OHM},
        {"RAT", UNIT_RATIO},   {"RATIO", UNIT_RATIO}, {"DC", UNIT_DC},      {"AC", UNIT_AC},
        {"WID", UNIT_WIDTH},   {"WIDTH", UNIT_WIDTH}, {"PER", UNIT_PERIOD}, {"PERIOD", UNIT_PERIOD},
        {"EXTB", UNIT_EXTB},
    };
    std::string up = or_empty(text);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Row& r : kUnits)
        if (up == r.text) return r.code;
    return err_text("DRIVER ERROR-> CAN NOT IDENTIFY <%s> ARGUMENT", or_empty(text));
}

double dbm_to_vpp(double dbm) { return kVppAt0dBm * std::pow(10.0, dbm / 20.0); }
double vpp_to_dbm(double vpp) { return 20.0 * std::log10(vpp / kVppAt0dBm); }

std::string format_si(double value, int digits) {
    if (digits < 1) digits = 1;
    if (digits > 12) digits = 12;
    char fmt[16];
    std::snprintf(fmt, sizeof fmt, "%%1.%dle", digits - 1);
    char buf[64];
    if (value > 1e18 || value < -1e18) {
        std::snprintf(buf, sizeof buf, fmt, value);
        return buf;
    }
    if (value > -1e-18 && value < 1e-18) value = 0;
    const char* sign = value < 0 ? "-" : "";
    std::snprintf(buf, sizeof buf, fmt, std::fabs(value));
    // buf: d[.ddd]e[+-]xx
    char* e = std::strchr(buf, 'e');
    int exponent = std::atoi(e + 1);
    *e = '\0';
    std::string digits_text;  // every digit, the point left out
    for (const char* p = buf; *p; ++p)
        if (*p != '.') digits_text += *p;
    // Move the point right until the exponent is a multiple of three.
    int shift = ((exponent % 3) + 3) % 3;
    exponent -= shift;
    const size_t before = static_cast<size_t>(1 + shift);  // digits before the point
    while (digits_text.size() < before) digits_text += '0';
    std::string mantissa = digits_text.substr(0, before);
    if (digits_text.size() > before) mantissa += "." + digits_text.substr(before);
    static const char* const kPrefix[] = {"a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T", "P", "E"};
    int index = exponent / 3 + 6;
    if (index < 0) index = 0;
    if (index > 12) index = 12;
    return std::string(sign) + mantissa + " " + kPrefix[index];
}

int16_t relay_dispatch(const char* driver, const char* command, const char* argument,
                       std::span<const RelayRow> table) {
    for (const RelayRow& r : table)
        if (driver && std::strcmp(r.driver, driver) == 0) return r.handler(command, argument);
    return err_not_supported(or_empty(driver));
}

bool parse_number(const char* text, double* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    // strtod also reads "INF", "NAN" and hexadecimal numbers, which no
    // instrument setting is written as.
    for (const char* p = text; *p; ++p)
        if (*p == 'X' || *p == 'x') return false;
    *value = v;
    return true;
}

// ---- Messages ----

int16_t err_no_argument(const char* what) {
    return err_text("DRIVER ERROR-> NO ARGUMENT GIVEN FOR %s COMMAND.", or_empty(what));
}
int16_t err_no_spec_argument(const char* command) {
    return err_text("DRIVER ERROR-> NO ARGUMENT GIVEN FOR Specvalue COMMAND %s", or_empty(command));
}
int16_t err_illegal_argument(const char* command, const char* argument) {
    return err_text("DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR %s COMMAND %s", or_empty(command), or_empty(argument));
}
int16_t err_internal(const char* instrument) {
    return err_text("DRIVER ERROR-> %s HAS INTERNAL ERROR", or_empty(instrument));
}
int16_t err_over_ranged(const char* instrument) {
    return err_text("DRIVER ERROR-> %s OVER RANGED", or_empty(instrument));
}
int16_t err_over_range_value(double value, const char* label, const char* command) {
    return err_text("DRIVER ERROR-> OVER RANGE VALUE %g IS GIVEN FOR %s '%s'", value, or_empty(label),
                or_empty(command));
}
int16_t err_exceed_range(double value, const char* quantity, const char* label) {
    return err_text("DRIVER ERROR-> %g %s WOULD EXCEED %s RANGE", value, or_empty(quantity), or_empty(label));
}
int16_t err_no_spec_value(const char* label, const char* command, double value) {
    return err_text("DRIVER ERROR-> NO SPEC'S VALUE FOR %s %s COMMAND %lf", or_empty(label), or_empty(command), value);
}
int16_t err_no_tolerance(const char* command) {
    return err_text("DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND %s", or_empty(command));
}
int16_t err_accuracy_units(const char* label, const char* units) {
    return err_text("DRIVER ERROR-> %s INAPPROPRIATE ACCURACY UNITS %s SPECIFIED", or_empty(label), or_empty(units));
}
int16_t err_no_manual_driver(const char* driver) {
    return err_text("DRIVER ERROR-> NO MANUAL DRIVER FOR %s", or_empty(driver));
}
int16_t err_not_supported(const char* driver) {
    return err_text("DRIVER ERROR-> <%s> NOT SUPPORTED", or_empty(driver));
}
int16_t err_text(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    post_error(buf);
    return -1;
}
