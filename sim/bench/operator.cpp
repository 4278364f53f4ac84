#include "sim/bench/operator.h"

#include <cctype>
#include <map>

#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "sim/bench/bench.h"

namespace sim {

namespace {

// The router builds its message lines in buffers of 75 characters.
constexpr size_t kLineMax = 75;

std::string line(std::string s) {
    if (s.size() > kLineMax) s.resize(kLineMax);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Frame and shading characters of code page 437 (0xB0-0xDF) and blanks.
bool frame(unsigned char c) { return c == ' ' || (c >= 0xB0 && c <= 0xDF); }

}  // namespace

Operator::Operator(Bench& bench) : bench_(bench) {
    // The instructions the router can show, worded as it words them.
    const RouterWiring& w = bench.wiring().config();
    for (const RouterConnDef& c : w.connections) {
        if (c.type == 'M') {
            const std::string to = !c.setting.empty() && c.setting[0] > 'Z' ? "to the " + c.setting + " position."
                                                                             : "to \"" + c.setting + "\".";
            instructions_.push_back({c.number, true, {line("Set the " + c.description), line(to)},
                                     "set " + c.description + " to " + c.setting});
            continue;
        }
        const RouterPortDef* a = w.port(c.port_a);
        const RouterPortDef* b = w.port(c.port_b);
        if (!a || !b) continue;
        if (upper(c.description) == "DIRECT") {
            instructions_.push_back({c.number, true, {line("CONNECT " + a->text), line("TO " + b->text)},
                                     "plugged " + a->text + " into " + b->text});
            instructions_.push_back({c.number, false, {line("REMOVE " + a->text), line("FROM " + b->text)},
                                     "unplugged " + a->text + " from " + b->text});
        } else {
            instructions_.push_back({c.number,
                                     true,
                                     {line("CONNECT " + a->text), line("TO " + b->text), line("USING " + c.description)},
                                     "plugged " + c.description});
            instructions_.push_back({c.number,
                                     false,
                                     {line("REMOVE " + c.description), line("BETWEEN " + a->text), line("AND " + b->text)},
                                     "pulled " + c.description});
        }
    }
}

void Operator::add_reader(Reader reader) { readers_.push_back(std::move(reader)); }

void Operator::note(const std::string& what) {
    log_.push_back(what);
    bench_.note("operator " + what);
}

Operator::Screen Operator::read_screen() {
    Screen s;
    if (!plat::wk::is_open()) return s;
    for (int r = 0; r < plat::wk::ROWS; ++r) {
        std::string row = plat::wk::row_text(r);
        size_t a = 0, b = row.size();
        while (a < b && frame(static_cast<unsigned char>(row[a]))) ++a;
        while (b > a && frame(static_cast<unsigned char>(row[b - 1]))) --b;
        s.push_back(row.substr(a, b - a));
    }
    return s;
}

int Operator::find(const Screen& screen, const std::vector<std::string>& lines) {
    if (lines.empty() || lines.size() > screen.size()) return -1;
    // From the bottom: of two showings the later one is lower.
    for (size_t r = screen.size() - lines.size() + 1; r-- > 0;) {
        bool all = true;
        for (size_t k = 0; k < lines.size() && all; ++k) all = screen[r + k] == lines[k];
        if (all) return static_cast<int>(r);
    }
    return -1;
}

bool Operator::shows(const Screen& screen, const std::vector<std::string>& lines) { return find(screen, lines) >= 0; }

void Operator::look(int key) {
    if (!plat::wk::is_open()) return;
    look_at(read_screen(), key);
}

void Operator::look_at(const Screen& screen, int key) {
    power_cycle(screen);
    router_messages(screen, key);
    switches_and_supplies(screen, key);
    for (const Reader& r : readers_) r(screen, key);
}

void Operator::router_messages(const Screen& s, int key) {
    if (key != plat::keys::RETURN) return;
    // What the screen says of each connection: its lowest instruction is
    // the one being acknowledged (an older one may still stand above it).
    std::map<int, std::pair<int, const Instruction*>> said;
    for (const Instruction& in : instructions_) {
        const int row = find(s, in.lines);
        if (row < 0) continue;
        auto [it, fresh] = said.try_emplace(in.connection, row, &in);
        if (!fresh && row > it->second.first) it->second = {row, &in};
    }
    // Removals first, as the router lists them first.
    for (bool make : {false, true}) {
        for (const auto& [number, seen] : said) {
            const Instruction& in = *seen.second;
            if (in.make != make) continue;
            if (make) bench_.wiring().make_connection(number); else bench_.wiring().break_connection(number);
            note(in.what);
        }
    }
}

void Operator::switches_and_supplies(const Screen& s, int key) {
    if (key != plat::keys::RETURN) return;
    for (const std::string& row : s) {
        std::string setting;
        if (row == "CHANGE NV RAM Switch to UNPROTECTED Mode, before continuing.") {
            bench_.wiring().set_control("DUT NV RAM switch", "UNPROTECTED");
            note("set the DUT's NV RAM switch to UNPROTECTED");
        } else if (row == "CHANGE NV RAM Switch to PROTECTED Mode, before continuing.") {
            bench_.wiring().set_control("DUT NV RAM switch", "PROTECTED");
            note("set the DUT's NV RAM switch to PROTECTED");
        } else if (row.find("INCORRECT SCOPE MODE, CHECK MODE SWITCH") != std::string::npos) {
            bench_.wiring().set_control("DUT mode switch", "NORMAL");
            note("set the DUT's mode switch to NORMAL");
        } else {
            manual_supply(row);
        }
    }
}

// "SET: <driver> (PS unit <n>) <OUTPUT|VOLTAGE|CURRENT> Control to <setting>",
// as the manual supply driver words it; RESET asks for "OFF or 0.0 Volt".
bool Operator::manual_supply(const std::string& row) {
    static const std::string kUnit = " (PS unit ";
    static const std::string kTo = " Control to ";
    if (row.rfind("SET: ", 0) != 0) return false;
    const size_t u = row.find(kUnit);
    const size_t to = row.find(kTo);
    if (u == std::string::npos || to == std::string::npos || to < u) return false;
    const size_t close = row.find(") ", u);
    if (close == std::string::npos || close > to) return false;
    const std::string unit = row.substr(u + kUnit.size(), close - u - kUnit.size());
    const std::string control = row.substr(close + 2, to - close - 2);
    std::string setting = row.substr(to + kTo.size());
    if (control == "OUTPUT" && setting.rfind("OFF", 0) == 0) setting = "OFF";
    bench_.wiring().set_control("Ps" + unit + " " + control, setting);
    note("set supply Ps" + unit + " " + control + " to " + setting);
    return true;
}

void Operator::power_cycle(const Screen& s) {
    bool shown = false;
    for (const std::string& row : s) shown = shown || row.find("CYCLE DUT POWER") != std::string::npos;
    if (shown && !cycle_shown_) {
        bench_.switch_dut_power(false);
        bench_.switch_dut_power(true);
        note("cycled the DUT's power");
    }
    cycle_shown_ = shown;
}

}  // namespace sim
