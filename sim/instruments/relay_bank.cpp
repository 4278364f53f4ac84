#include "sim/instruments/relay_bank.h"

#include <cctype>
#include <string>

namespace sim {

void RelayBank::set(int n, bool close) {
    if (!valid(n)) return;
    commanded_[n] = close;
    const bool contact = close && !owner_.setup().stuck_open.count(n);
    if (closed_[n] == contact) return;
    closed_[n] = contact;
    if (owner_.setup().relay_changed) owner_.setup().relay_changed(n, contact);
}

void RelayBank::open_all() {
    for (int n = 1; n <= count(); ++n) set(n, false);
}

void RelayBank::run(const std::vector<RelayStep>& steps) {
    for (const RelayStep& st : steps) {
        if (st.kind == RelayStep::OpenAll) open_all();
        if (st.kind != RelayStep::Open && st.kind != RelayStep::Close) continue;
        for (int n : st.relays) set(n, st.kind == RelayStep::Close);
    }
}

bool take_relay_list(std::string_view m, size_t& i, int count, std::vector<int>& out) {
    size_t j = i;
    while (j < m.size() && (std::isdigit(static_cast<unsigned char>(m[j])) || m[j] == ',')) ++j;
    const bool ok = relay_list(m.substr(i, j - i), count, out);
    i = j;
    return ok;
}

std::string relay_message(std::string_view text) {
    std::string m;
    for (char c : text) {
        if (c != ' ' && c != '\t') m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return m;
}

bool relay_list(std::string_view text, int count, std::vector<int>& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        int n = 0;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            n = n * 10 + (text[j] - '0');
            if (n > 100000) return false;
            ++j;
        }
        if (j == i || n < 1 || n > count) return false;
        out.push_back(n);
        i = j;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            ++i;
            if (i == text.size()) return false;  // a trailing comma
        }
    }
    return !out.empty();
}

}  // namespace sim
