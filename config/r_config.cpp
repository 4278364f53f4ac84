// The router configuration reader and the router's look-ups.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/r_config.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_main.h"
#include "executive/os_misc.h"
#include "platform/brk.h"

namespace {

std::vector<RouterPort> g_ports;
std::vector<RouterConnection> g_connections;
std::vector<RouterPath> g_paths;

// Reads the fields of a definition line as the scan patterns of the file
// format do: a number, a word, or the rest of the line, each after the blanks
// before it.
class Fields {
public:
    explicit Fields(std::string_view line) : s_(line) {}

    bool number(int16_t* out) {
        skip();
        size_t p = pos_;
        if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
        const size_t digits = p;
        long v = 0;
        while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) {
            if (v < 1000000) v = v * 10 + (s_[p] - '0');
            ++p;
        }
        if (p == digits) return false;
        if (s_[pos_] == '-') v = -v;
        *out = static_cast<int16_t>(v);
        pos_ = p;
        return true;
    }
    bool word(std::string* out) {
        skip();
        const size_t b = pos_;
        while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ == b) return false;
        out->assign(s_.substr(b, pos_ - b));
        return true;
    }
    bool rest(std::string* out) {
        skip();
        if (pos_ >= s_.size()) return false;
        out->assign(s_.substr(pos_));
        pos_ = s_.size();
        return true;
    }

private:
    void skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    std::string_view s_;
    size_t pos_ = 0;
};

std::string upper(std::string s) {
    make_upper(s);
    return s;
}

// A list of connection numbers: decimal numbers separated by anything that
// is not a digit; "X" is the empty list.
std::vector<int16_t> number_list(const std::string& text) {
    std::vector<int16_t> list;
    if (text == "X") return list;
    long v = -1;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (v < 0) v = 0;
            if (v < 1000000) v = v * 10 + (c - '0');
        } else if (v >= 0) {
            // 0 ends a list where the station keeps it; it names no connection.
            if (v != 0) list.push_back(static_cast<int16_t>(v));
            v = -1;
        }
    }
    return list;
}

// A relay command number: "X" is none (0).
int16_t command_number(const std::string& text) {
    if (text == "X") return 0;
    return static_cast<int16_t>(std::atoi(text.c_str()));
}

int16_t fail(const std::string& text) {
    post_error(text);
    return -1;
}

int16_t read_port(const std::string& line) {
    Fields f(line);
    RouterPort port;
    if (!f.number(&port.number) || !f.word(&port.name) || !f.rest(&port.text))
        return fail("ROUTER-> MISSING FIELD IN PORT DEFINITION (" + line + ")");
    make_upper(port.name);
    plat::CriticalGuard guard;
    g_ports.insert(g_ports.begin(), std::move(port));
    return 0;
}

int16_t read_connection(const std::string& line) {
    Fields f(line);
    RouterConnection c;
    std::string type, exclusive, a, b;
    if (!f.number(&c.number) || !f.word(&type) || !f.word(&exclusive) || !f.word(&a) || !f.word(&b) ||
        !f.rest(&c.description))
        return fail("ROUTER-> MISSING FIELD IN CONN. DEFINITION (" + line + ")");
    c.exclusive = number_list(upper(exclusive));
    c.type = type[0];
    if (c.type == 'C') {
        c.port_a = static_cast<int16_t>(std::atoi(a.c_str()));
        c.port_b = static_cast<int16_t>(std::atoi(b.c_str()));
    } else if (c.type == 'M') {
        try {
            c.setting = a;
            c.second_setting = b;
        } catch (const std::bad_alloc&) {
            return fail("ROUTER-> INSUFFICIENT MEMORY SPACE FORR_CONFIG FILE");
        }
    } else {
        return fail("ROUTER-> INVALID CONN. TYPE USED IN R_CONFIG FILE");
    }
    c.state = CONN_UNDETERMINED;
    plat::CriticalGuard guard;
    g_connections.insert(g_connections.begin(), std::move(c));
    return 0;
}

int16_t read_path(const std::string& line) {
    Fields f(line);
    std::string first, second, close_no, open_no, close_list, open_list, reset;
    if (!f.word(&first) || !f.word(&second) || !f.word(&close_no) || !f.word(&open_no) || !f.word(&close_list) ||
        !f.word(&open_list) || !f.word(&reset))
        return fail("ROUTER-> MISSING FIELD IN PATH DEFINITION (" + line + ")");
    RouterPath p;
    try {
        p.first = upper(first);
        p.second = upper(second);
    } catch (const std::bad_alloc&) {
        return fail("ROUTER->INSUFFICIENT MEMORY SPACE FOR R_CONFIG FILE");
    }
    p.close_number = command_number(upper(close_no));
    p.open_number = command_number(upper(open_no));
    p.close_list = number_list(upper(close_list));
    p.open_list = upper(open_list) == "X" ? p.close_list : number_list(upper(open_list));
    switch (reset[0]) {
        case 'C': p.reset_code = RESET_CLOSE; break;
        case 'O': p.reset_code = RESET_OPEN; break;
        case 'D':
        case 'X': p.reset_code = RESET_LEAVE; break;
        default: return fail("ROUTER-> INVALID RESET CODE IN R_CONFIG FILE");
    }
    plat::CriticalGuard guard;
    g_paths.insert(g_paths.begin(), std::move(p));
    return 0;
}

int16_t read_relay_command(const std::string& line) {
    Fields f(line);
    int16_t number = 0;
    std::string text;
    if (!f.number(&number) || !f.rest(&text))
        return fail("ROUTER-> MISSING FIELD IN AUTO SWITCH COMMAND (" + line + ")");
    const std::string missing =
        "ROUTER-> MISSING AUTO SWITCH COMMAND REF. (" + std::to_string(number) + ") IN PATH DEF.";
    plat::CriticalGuard guard;
    bool attached = false;
    for (RouterPath& p : g_paths)
        if (p.close_number == number) {
            p.close_command = text;
            attached = true;
            break;
        }
    bool opened = false;
    for (RouterPath& p : g_paths)
        if (p.open_number == number) {
            p.open_command = text;
            opened = true;
            break;
        }
    // A command is often only one path's open (or close) command; the miss
    // of the other look-up is no fault and must not stay behind as the last
    // error of every bench set-up.
    if (attached || opened) return 0;
    return fail(missing);
}

}  // namespace

const std::vector<RouterPort>& router_ports() { return g_ports; }
std::vector<RouterConnection>& router_connections() { return g_connections; }
const std::vector<RouterPath>& router_paths() { return g_paths; }

void free_r_config() {
    plat::CriticalGuard guard;
    g_ports.clear();
    g_connections.clear();
    g_paths.clear();
}

int16_t read_r_config() {
    std::string path;
    std::FILE* file = open_search("r_config", nullptr, nullptr, &path, "r");
    g_run.info[INFO_ROUTER_PATH] = path;
    if (!file) return fail("ROUTER-> CANNOT OPEN R_CONFIG FILE");
    free_r_config();

    // Each "####" line starts the next section; the lines before the first
    // one are ports as well.
    int section = 0;
    bool have_revision = false;
    int16_t result = 0;
    std::string line;
    try {
        for (;;) {
            line.clear();
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
            if (c == EOF && line.empty()) break;
            if (!line.empty() && line.back() == '\r') line.pop_back();

            if (line.compare(0, 4, "####") == 0) ++section;
            if (!line.empty() && line[0] == '#') {
                if (!have_revision)
                    if (auto rev = get_revision(line)) {
                        g_run.info[INFO_ROUTER_REVISION] = *rev;
                        have_revision = true;
                    }
                if (c == EOF) break;
                continue;
            }
            if (section <= 4) {
                if (!have_revision) {
                    std::fclose(file);
                    free_r_config();
                    popup_message("CAN'T FIND VERSION NO. IN R_CONFIG FILE", nullptr);
                    terminate(END_SYSTEM_ERROR);
                }
                switch (section) {
                    case 0:
                    case 1: result = read_port(line); break;
                    case 2: result = read_connection(line); break;
                    case 3: result = read_path(line); break;
                    default: result = read_relay_command(line); break;
                }
                if (result != 0) break;
            }
            if (c == EOF) break;
        }
    } catch (const std::bad_alloc&) {
        post_error("ROUTER-> INSUFFICIENT MEMORY SPACE FOR R_CONFIG FILE");
        result = -1;
    }
    std::fclose(file);
    if (result != 0) free_r_config();
    return result;
}

RouterConnection* find_connection(int16_t number) {
    for (RouterConnection& c : g_connections)
        if (c.number == number) return &c;
    post_error("ROUTER-> INVALID CONN. (" + std::to_string(number) + ") SPECIFIED TO ROUTE()");
    return nullptr;
}

const RouterPath* find_path(const std::string& a, const std::string& b) {
    for (const RouterPath& p : g_paths)
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return &p;
    post_error("ROUTER-> INVALID PATH. (" + a + " - " + b + ") SPECIFIED TO ROUTE()");
    return nullptr;
}

const RouterPort* find_port(int16_t number) {
    for (const RouterPort& p : g_ports)
        if (p.number == number) return &p;
    post_error("ROUTER-> INVALID PORT (" + std::to_string(number) + ") SPECIFIED TO ROUTE()");
    return nullptr;
}

int16_t connection_state(int16_t number) {
    for (const RouterConnection& c : g_connections)
        if (c.number == number) return c.state;
    post_error("ROUTER-> REFERENCE (" + std::to_string(number) + ") IS NOT LISTED IN R_CONFIG FILE");
    return -1;
}
