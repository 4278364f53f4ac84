#include "testlib/cal_const.h"

#include <cstdio>
#include <vector>

#include "console/console.h"
#include "gpib/dutio.h"
#include "platform/env.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"

namespace {

int g_unprotected = 0;

std::string format(const char* fmt, long a, long b, long c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// The reply of a constant query: its last comma-separated field.
int16_t read_value(const char* caller, const std::string& query, double* value) {
    std::string reply;
    if (dutq::ask(query, &reply, 99) != 0) return -1;
    const size_t comma = reply.rfind(',');
    const std::string field = comma == std::string::npos ? reply : reply.substr(comma + 1);
    if (!dutq::parse_number(field, value)) {
        test_error(caller, (reply.empty() ? "NOTHING RETURNED FROM DUT" : "NOT A NUMBER FROM DUT: " + reply));
        return -1;
    }
    return 0;
}

int16_t read_whole(const char* caller, const std::string& query, int32_t* value) {
    double v = 0.0;
    if (read_value(caller, query, &v) != 0) return -1;
    if (v < -2147483648.0 || v > 2147483647.0) {
        test_error(caller, "NUMBER OUT OF RANGE FROM DUT");
        return -1;
    }
    *value = static_cast<int32_t>(v);
    return 0;
}

// Whether writes to the constant at `address` take effect. The probe value
// differs from what the constant holds, so a constant that already holds it
// cannot look protected.
int16_t probe(int32_t address, int32_t first, bool* is_protected) {
    const int32_t test_value = first == 555 ? 556 : 555;
    int32_t second = 0, third = 0;
    if (long_const_write(address, test_value) != 0) return -1;
    if (long_const_read(address, &second) != 0) return -1;
    if (long_const_write(address, first) != 0) return -1;
    if (long_const_read(address, &third) != 0) return -1;
    *is_protected = third == second;
    return 0;
}

}  // namespace

std::string cal_password() {
    const std::optional<std::string> v = plat::env_get("MOSKCALPASSWORD");
    return v && !v->empty() ? *v : "JUNIPER";
}

std::string cal_password_command(std::string_view prefix) {
    return std::string(prefix) + "PASSWORD " + cal_password();
}

int16_t word_const_write(int32_t address, int offset, int value) {
    const std::string c = offset < 0 ? format("WORDCONSTANT:AT %ld,%ld", address, value)
                                     : format("WORDCONSTANT:ATOFFSET %ld,%ld,%ld", address, offset, value);
    return dutq::send(c);
}

int16_t long_const_write(int32_t address, int32_t value) {
    return dutq::send(format("LONGCONSTANT:AT %ld, %ld", address, value));
}

int16_t float_const_write(int32_t address, int offset, double value) {
    char buf[96];
    if (offset < 0) std::snprintf(buf, sizeof buf, "FLOATCONST:AT %ld, %g", static_cast<long>(address), value);
    else
        std::snprintf(buf, sizeof buf, "FLOATCONST:ATOFFSET %ld, %d, %g", static_cast<long>(address), offset, value);
    return dutq::send(buf);
}

int16_t byte_const_write(int32_t address, std::string_view text) {
    return dutq::send(":BYTECONSTANT:AT " + std::to_string(address) + ", " + std::string(text));
}

int16_t word_const_read(int32_t address, int offset, int32_t* value) {
    const std::string q = offset < 0 ? "WORDCONSTANT:AT? " + std::to_string(address)
                                     : format("WORDCONSTANT:ATOFFSET? %ld,%ld", address, offset);
    return read_whole("word_const_read", q, value);
}

int16_t long_const_read(int32_t address, int32_t* value) {
    return read_whole("long_const_read", "LONGCONSTANT:AT? " + std::to_string(address), value);
}

int16_t float_const_read(int32_t address, int offset, double* value) {
    const std::string q = offset < 0 ? "FLOATCONST:AT? " + std::to_string(address)
                                     : format("FLOATCONST:ATOFFSET? %ld,%ld", address, offset);
    return read_value("float_const_read", q, value);
}

int16_t setdac(int dac, int value) { return dutq::send(format("setdac %ld, %ld", dac, value)); }

int16_t nvram_protect(int wanted, int32_t address) {
    int32_t first = 0;
    if (long_const_read(address, &first) != 0) return -1;
    bool is_protected = false;
    if (probe(address, first, &is_protected) != 0) return -1;
    bool asked = false;
    while ((is_protected ? 0 : 1) != wanted) {
        asked = true;
        beep();
        show_and_wait(wanted ? "CHANGE NV RAM Switch to UNPROTECTED Mode, before continuing."
                             : "CHANGE NV RAM Switch to PROTECTED Mode, before continuing.");
        if (probe(address, first, &is_protected) != 0) return -1;
    }
    g_unprotected = wanted;
    if (asked) clear_message();
    return 0;
}

int nvram_state() { return g_unprotected; }
