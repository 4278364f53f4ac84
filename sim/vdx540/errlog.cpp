#include "sim/vdx540/errlog.h"

namespace sim {

// Entries lie one after the other, each a 16-bit length and its bytes; a
// length of 0 ends the log.

std::vector<std::string> ErrorLog::entries() const {
    std::vector<std::string> out;
    const uint8_t* p = nv_.data() + kStart;
    int64_t at = 0;
    while (at + 2 <= kBytes) {
        const int64_t n = (p[at] << 8) | p[at + 1];
        if (n == 0 || at + 2 + n > kBytes) break;
        out.emplace_back(reinterpret_cast<const char*>(p + at + 2), static_cast<size_t>(n));
        at += 2 + n;
    }
    return out;
}

size_t ErrorLog::used() const {
    size_t n = 0;
    for (const std::string& e : entries()) n += e.size();
    return n;
}

bool ErrorLog::add(const std::string& text) {
    if (text.empty()) return true;
    int64_t at = 0;
    for (const std::string& e : entries()) at += 2 + static_cast<int64_t>(e.size());
    const auto n = static_cast<int64_t>(text.size());
    // Room for the entry and the end mark.
    if (at + 2 + n + 2 > kBytes) return false;
    uint8_t* p = nv_.data() + kStart;
    p[at] = static_cast<uint8_t>(n >> 8);
    p[at + 1] = static_cast<uint8_t>(n);
    for (int64_t k = 0; k < n; ++k) p[at + 2 + k] = static_cast<uint8_t>(text[static_cast<size_t>(k)]);
    p[at + 2 + n] = 0;
    p[at + 3 + n] = 0;
    return true;
}

void ErrorLog::clear() {
    uint8_t* p = nv_.data() + kStart;
    for (int64_t k = 0; k < kBytes; ++k) p[k] = 0;
    cursor_ = 0;
}

std::optional<std::string> ErrorLog::first() {
    cursor_ = 0;
    return next();
}

std::optional<std::string> ErrorLog::next() {
    const std::vector<std::string> all = entries();
    if (cursor_ >= all.size()) return std::nullopt;
    return all[cursor_++];
}

}  // namespace sim
