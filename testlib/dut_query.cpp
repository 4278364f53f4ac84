#include "testlib/dut_query.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gpib/dutio.h"
#include "testlib/testmalloc.h"

namespace dutq {

std::string_view trim_end(std::string_view t) {
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

int16_t send(std::string_view command) { return DutWrite(command) < 0 ? -1 : 0; }

int16_t ask(std::string_view query, std::string* reply, int limit) {
    if (DutWrite(query) < 0) return -1;
    std::vector<char> buf(static_cast<size_t>(limit) + 1);
    const int n = DutRead(buf.data(), limit + 1);
    if (n < 0) return -1;
    reply->assign(trim_end(std::string_view(buf.data(), static_cast<size_t>(n))));
    return 0;
}

bool parse_number(std::string_view text, double* value) {
    const std::string s(trim_end(text));
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || *end != '\0' || std::isnan(v)) return false;
    *value = v;
    return true;
}

int16_t ask_number(const char* caller, std::string_view query, double* value, int limit) {
    std::string reply;
    if (ask(query, &reply, limit) != 0) return -1;
    if (reply.empty()) {
        test_error(caller, "NOTHING RETURNED FROM DUT");
        return -1;
    }
    if (!parse_number(reply, value)) {
        test_error(caller, "NOT A NUMBER FROM DUT: " + reply);
        return -1;
    }
    return 0;
}

int16_t ask_long(const char* caller, std::string_view query, long* value) {
    double v = 0.0;
    if (ask_number(caller, query, &v, 39) != 0) return -1;
    if (v < -2147483648.0 || v > 2147483647.0) {
        test_error(caller, "NUMBER OUT OF RANGE FROM DUT");
        return -1;
    }
    *value = static_cast<long>(v);
    return 0;
}

}  // namespace dutq
