#include "sim/bench/station_files.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos_path.h"
#include "platform/env.h"

namespace sim {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string read_text(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int to_int(const std::string& s, int fallback) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() ? fallback : static_cast<int>(v);
}

// The inventory's tags, by the shortest prefix the control-file lexer
// accepts for them (three letters) up to the whole word.
const char* tag_of(const std::string& word) {
    static const char* const kTags[] = {"CEDAT", "ISYSTEMNO", "INAME", "IDDRIVER", "IUNIT", "IADDRESS", "ISADDRESS"};
    if (word.size() < 3) return nullptr;
    const std::string w = upper(word);
    for (const char* t : kTags) {
        if (std::string_view(t).substr(0, w.size()) == w) return t;
    }
    return nullptr;
}

std::vector<int> number_list(const std::string& s) {
    std::vector<int> out;
    int n = 0;
    bool in = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            n = n * 10 + (c - '0');
            in = true;
        } else if (in) {
            out.push_back(n);
            n = 0;
            in = false;
        }
    }
    if (in) out.push_back(n);
    return out;
}

}  // namespace

std::optional<std::string> find_station_file(std::string_view name) {
    std::vector<std::string> tries;
    if (const auto dir = plat::env_get("MOSKFILES"); dir && !dir->empty()) {
        std::string d = *dir;
        if (d.back() != '\\' && d.back() != '/' && d.back() != ':') d += '\\';
        tries.push_back(d + std::string(name));
    }
    tries.push_back("\\kovmosk\\" + std::string(name));
    for (const std::string& t : tries) {
        if (plat::dos_exists(t) && !plat::dos_is_dir(t)) return plat::host_path(t);
    }
    return std::nullopt;
}

std::vector<StationInstrument> parse_station_inventory(std::string_view text, int station) {
    // Tokens: words, double-quoted strings, parentheses; "#" to the end of
    // the line is a comment; "|" is a blank.
    struct Tok {
        char kind;  // 'w' word, 's' string, '(' or ')'
        std::string text;
    };
    std::vector<Tok> toks;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) break;
            toks.push_back({'s', std::string(text.substr(i + 1, end - i - 1))});
            i = end + 1;
        } else if (c == '(' || c == ')') {
            toks.push_back({c, ""});
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            toks.push_back({'w', std::string(text.substr(start, i - start))});
        } else {
            ++i;
        }
    }
    std::vector<StationInstrument> out;
    int last_unit = 0, last_address = 0;  // carried into later blocks, as the station does
    for (size_t i = 0; i < toks.size(); ++i) {
        const char* head = toks[i].kind == 'w' ? tag_of(toks[i].text) : nullptr;
        if (!head || std::string_view(head) != "CEDAT") continue;
        if (i + 3 >= toks.size() || toks[i + 1].kind != '(' || toks[i + 3].kind != 's') continue;
        const bool mine = to_int(toks[i + 3].text, -1) == station;
        StationInstrument e;
        e.unit = last_unit;
        e.address = last_address;
        bool have_name = false, have_driver = false;
        size_t j = i + 4;
        for (; j + 1 < toks.size() && toks[j].kind != ')'; ++j) {
            if (toks[j].kind != 'w' || toks[j + 1].kind != 's') continue;
            const char* tag = tag_of(toks[j].text);
            const std::string& v = toks[j + 1].text;
            if (!tag) continue;
            const std::string_view t(tag);
            if (t == "INAME" && !have_name) {
                have_name = true;
                e.manual = !v.empty() && v[0] == '*';
                e.cls = e.manual ? v.substr(1) : v;
            } else if (t == "IDDRIVER" && !have_driver) {
                have_driver = true;
                e.driver = v;
            } else if (t == "IUNIT") {
                e.unit = to_int(v, e.unit);
            } else if (t == "IADDRESS") {
                e.address = to_int(v, e.address);
            } else if (t == "ISADDRESS") {
                e.secondary = to_int(v, -1);
            }
            ++j;
        }
        i = j;
        if (!mine || !have_name || !have_driver) continue;
        last_unit = e.unit;
        last_address = e.address;
        out.push_back(e);
    }
    return out;
}

std::vector<StationInstrument> read_station_inventory(int station) {
    const auto path = find_station_file("g_config");
    if (!path) return {};
    return parse_station_inventory(read_text(*path), station);
}

std::vector<RelayItem> parse_relay_command(std::string_view text) {
    std::vector<RelayItem> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('_', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view cmd = text.substr(i, end - i);
        i = end + 1;
        const size_t colon = cmd.find(':');
        if (colon == std::string_view::npos) continue;
        const int unit = to_int(std::string(cmd.substr(0, colon)), -1);
        if (unit < 0) continue;
        std::string rest(cmd.substr(colon + 1));
        std::stringstream items(rest);
        std::string item;
        while (std::getline(items, item, ';')) {
            while (!item.empty() && item.front() == ' ') item.erase(0, 1);
            if (item.empty()) continue;
            const char op = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
            if (op != 'C' && op != 'O') continue;
            out.push_back(RelayItem{unit, op == 'C', number_list(item.substr(1))});
        }
    }
    return out;
}

const RouterPortDef* RouterWiring::port(int number) const {
    for (const RouterPortDef& p : ports) {
        if (p.number == number) return &p;
    }
    return nullptr;
}

const RouterConnDef* RouterWiring::connection(int number) const {
    // The router finds the last line of a number first.
    for (auto it = connections.rbegin(); it != connections.rend(); ++it) {
        if (it->number == number) return &*it;
    }
    return nullptr;
}

RouterWiring parse_router_wiring(std::string_view text) {
    RouterWiring w;
    w.found = true;
    struct PathLine {
        RouterPathDef def;
        int close_number;
    };
    std::vector<PathLine> paths;
    std::vector<std::pair<int, std::string>> commands;
    // Each "####" line starts the next section, the first one section 1;
    // the lines before it are ports too, as the router reads them.
    int section = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("####", 0) == 0) {
            ++section;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::vector<std::string> words;
        for (std::string x; f >> x;) words.push_back(x);
        auto rest_after = [&](size_t n) {
            // The rest of the line after n words.
            size_t pos = 0;
            for (size_t k = 0; k < n; ++k) {
                pos = line.find_first_not_of(" \t", pos);
                pos = line.find_first_of(" \t", pos);
                if (pos == std::string::npos) return std::string();
            }
            pos = line.find_first_not_of(" \t", pos);
            return pos == std::string::npos ? std::string() : line.substr(pos);
        };
        if (section <= 1 && words.size() >= 3) {
            w.ports.push_back({to_int(words[0], 0), upper(words[1]), rest_after(2)});
        } else if (section == 2 && words.size() >= 6) {
            RouterConnDef c;
            c.number = to_int(words[0], 0);
            c.type = static_cast<char>(std::toupper(static_cast<unsigned char>(words[1][0])));
            if (c.type == 'C') {
                c.port_a = to_int(words[3], 0);
                c.port_b = to_int(words[4], 0);
            } else {
                c.setting = words[3];
            }
            c.description = rest_after(5);
            w.connections.push_back(c);
        } else if (section == 3 && words.size() >= 7) {
            PathLine p;
            p.def.first = upper(words[0]);
            p.def.second = upper(words[1]);
            p.close_number = upper(words[2]) == "X" ? 0 : to_int(words[2], 0);
            if (upper(words[4]) != "X") p.def.close_list = number_list(words[4]);
            paths.push_back(std::move(p));
        } else if (section == 4 && words.size() >= 2) {
            commands.emplace_back(to_int(words[0], 0), rest_after(1));
        }
    }
    // The router's lists run from the last line of the file: a command
    // belongs to the last path line that names its number.
    for (const auto& [number, text] : commands) {
        for (auto p = paths.rbegin(); p != paths.rend(); ++p) {
            if (p->close_number != 0 && p->close_number == number) {
                p->def.close_items = parse_relay_command(text);
                break;
            }
        }
    }
    for (PathLine& p : paths) w.paths.push_back(std::move(p.def));
    return w;
}

RouterWiring read_router_wiring() {
    const auto path = find_station_file("r_config");
    if (!path) return RouterWiring{};
    return parse_router_wiring(read_text(*path));
}

}  // namespace sim
