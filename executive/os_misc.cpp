#include "executive/os_misc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "executive/os_err.h"
#include "platform/brk.h"

void enter_critical() { plat::critical_enter(); }
void leave_critical() { plat::critical_leave(); }
void reset_critical() { plat::critical_reset(); }

void* alloc_mem(size_t size) {
    // The whole of it, the box included: a break cannot come between the
    // failure and the caller learning of it.
    plat::CriticalGuard guard;
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        post_error("MOSK ERROR-> OUT OF MEMORY");
        system_error();
    }
    return p;
}

void free_mem(void* mem) {
    plat::CriticalGuard guard;
    std::free(mem);
}

void make_upper(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void make_upper(char* s) {
    for (; s && *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

std::optional<std::string> get_revision(std::string_view text) {
    text = text.substr(0, 99);
    const size_t first = text.find('$');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find('$', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string between(text.substr(first, second - first));
    int major = 0, minor = 0;
    std::sscanf(between.c_str(), "$Revision: %d.%d ", &major, &minor);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", major, minor);
    if (major == 0 && minor == 0 && between != "$Revision") return std::nullopt;
    return std::string(buf);
}

std::optional<std::string> header_revision(std::string_view text) {
    constexpr std::string_view kHeader = "$Header: ";
    const size_t at = text.find(kHeader);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(at + kHeader.size());
    const size_t name_end = rest.find(' ');
    if (name_end == std::string_view::npos) return std::string();
    rest.remove_prefix(name_end + 1);
    return std::string(rest.substr(0, rest.find(' ')));
}
