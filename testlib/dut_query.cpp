#include "testlib/dut_query.h"

#include <cctype>
#include <cerrno>
#include <cstring>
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
    if (end == p || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

long block_data_start(const char* reply, long length, long bytes) {
    const long span = length < 20 ? length : 20;
    const void* hash = std::memchr(reply, '#', static_cast<size_t>(span < 0 ? 0 : span));
    if (!hash) return -1;
    const long at = static_cast<const char*>(hash) - reply;
    if (at + 1 >= length) return -1;
    const char d = reply[at + 1];
    if (d < '1' || d > '9') return -1;
    const long start = at + 2 + (d - '0');
    if (start > 20 || start > length) return -1;
    long declared = 0;
    for (long k = at + 2; k < start; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(reply[k]))) return -1;
        declared = declared * 10 + (reply[k] - '0');
    }
    if (declared < bytes || length - start < bytes) return -1;
    return start;
}

bool preamble_field(std::string_view preamble, std::string_view key, double* value) {
    const size_t at = key.empty() ? std::string_view::npos : preamble.find(key);
    if (at == std::string_view::npos) return false;
    const size_t blank = preamble.find(' ', at);
    if (blank == std::string_view::npos) return false;
    const size_t end = preamble.find(';', blank + 1);
    const size_t len = (end == std::string_view::npos ? preamble.size() : end) - (blank + 1);
    return len <= 29 && parse_number(preamble.substr(blank + 1, len), value);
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
