#include "sim/instruments/hp_codes.h"

#include <cctype>
#include <cstdlib>

namespace sim {

namespace {

bool number_start(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

}  // namespace

bool split_program_codes(std::string_view text, const std::vector<std::string>& names,
                         std::vector<ProgramCode>& out) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ',' || s[i] == ';') {
            ++i;
            continue;
        }
        const std::string* name = nullptr;
        for (const std::string& n : names) {
            if (s.compare(i, n.size(), n) == 0) {
                name = &n;
                break;
            }
        }
        if (!name) return false;
        ProgramCode code;
        code.name = *name;
        i += name->size();
        if (i < s.size() && number_start(s[i])) {
            const char* begin = s.c_str() + i;
            char* end = nullptr;
            const double v = std::strtod(begin, &end);
            if (end == begin) return false;
            code.value = v;
            i += static_cast<size_t>(end - begin);
            // The unit: letters up to the next code name, a separator or the end.
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
                // A code name followed by its number, a separator or the end
                // starts the next code.
                bool next_code = false;
                for (const std::string& n : names)
                    if (s.compare(i, n.size(), n) == 0 &&
                        (i + n.size() == s.size() || number_start(s[i + n.size()]) || s[i + n.size()] == ',')) {
                        next_code = true;
                        break;
                    }
                if (next_code) break;
                code.unit += s[i++];
            }
        }
        out.push_back(std::move(code));
    }
    return true;
}

std::optional<double> unit_factor(const std::string& unit, const std::vector<std::pair<std::string, double>>& units) {
    for (const auto& [u, f] : units)
        if (u == unit) return f;
    return std::nullopt;
}

}  // namespace sim
