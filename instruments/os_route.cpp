// The signal router.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/os_route.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/r_config.h"
#include "console/console.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr size_t kBlockLines = 10;  // lines of one operator message block

// One request's work.
struct Request {
    bool messages = true;           // "RESET NO_COMMAND" clears it
    std::string relay;              // relay commands, each ended by "_"
    std::vector<int16_t> open;      // connections to break
    std::vector<int16_t> close;     // connections to make
};

Request g_req;
int16_t g_state = 0;

void add(std::vector<int16_t>& list, int16_t number) {
    if (std::find(list.begin(), list.end(), number) == list.end()) list.push_back(number);
}

bool contains(const std::vector<int16_t>& list, int16_t number) {
    return std::find(list.begin(), list.end(), number) != list.end();
}

int16_t close_request(const RouterPath& p) {
    if (p.close_number != 0 && p.close_command) g_req.relay += *p.close_command + "_";
    for (int16_t n : p.close_list) {
        add(g_req.close, n);
        const RouterConnection* c = find_connection(n);
        if (!c) return -1;
        for (int16_t x : c->exclusive) add(g_req.open, x);
    }
    return 0;
}

void open_request(const RouterPath& p, bool from_reset) {
    if (!from_reset && p.open_number != 0 && p.open_command) g_req.relay += *p.open_command + "_";
    for (int16_t n : p.open_list) add(g_req.open, n);
}

int16_t reset_handler(const Words& w) {
    if (w[1] && std::strcmp(w[1], "NO_COMMAND") == 0) g_req.messages = false;
    // The relay scanners are found in the inventory, which a router reset may
    // be the first to need.
    if (load_inventory() != 0) return -1;
    for (InstrEntry* e = inventory(); e; e = e->next)
        if (e->name && e->name->compare(0, 2, "Rt") == 0)
            if (Rt("RESET", e->unit) != 0) return -1;
    for (const RouterPath& p : router_paths()) {
        if (p.reset_code == RESET_OPEN) open_request(p, true);
        else if (p.reset_code == RESET_CLOSE && close_request(p) != 0) return -1;
    }
    return 0;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

int16_t paths_handler(const Words& w, const char* what, bool close) {
    if (!w[1]) return err_no_argument(what);
    for (size_t i = 1; i < w.size(); ++i) {
        const std::string arg = w[i];
        const size_t colon = arg.find(':');
        if (colon == std::string::npos) return err_text("ROUTER-> MISSING LABEL SEPARATOR IN %s", w[i]);
        const RouterPath* p = find_path(trim(arg.substr(0, colon)), trim(arg.substr(colon + 1)));
        if (!p) return -1;
        if (close) {
            if (close_request(*p) != 0) return -1;
        } else {
            open_request(*p, false);
        }
    }
    return 0;
}

int16_t open_handler(const Words& w) { return paths_handler(w, "ROUTER OPEN", false); }
int16_t close_handler(const Words& w) { return paths_handler(w, "ROUTER CLOSE", true); }
int16_t oclose_handler(const Words& w) {
    if (!w[1]) return err_no_argument("ROUTER OCLOSE");
    Words none;
    none.add("RESET");
    if (reset_handler(none) != 0) return -1;
    return paths_handler(w, "ROUTER OCLOSE", true);
}

constexpr CommandRow kRouterTable[] = {
    {"RESET", reset_handler},
    {"OPEN", open_handler},
    {"CLOSE", close_handler},
    {"OCLOSE", oclose_handler},
};

// Drops what needs no change; every number must name a connection.
int16_t prune(std::vector<int16_t>& list, bool opening) {
    std::vector<int16_t> kept;
    for (int16_t n : list) {
        const int16_t state = connection_state(n);
        if (state < 0) return -1;
        if (opening ? (state == CONN_OPEN || contains(g_req.close, n)) : state == CONN_MADE) continue;
        kept.push_back(n);
    }
    list = std::move(kept);
    return 0;
}

bool is_direct(const std::string& description) {
    std::string up = description;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up == "DIRECT";
}

// The operator's instruction for making (or breaking) a connection, ended
// by an empty line.
int16_t message_of(const RouterConnection& c, bool making, Lines* out) {
    if (c.type == 'M') {
        out->push_back("Set the " + c.description);
        const unsigned char first = c.setting.empty() ? 0 : static_cast<unsigned char>(c.setting[0]);
        out->push_back(first > 'Z' ? "to the " + c.setting + " position." : "to \"" + c.setting + "\".");
        out->push_back("");
        return 0;
    }
    const RouterPort* a = find_port(c.port_a);
    if (!a) return -1;
    const RouterPort* b = find_port(c.port_b);
    if (!b) return -1;
    const bool direct = is_direct(c.description);
    if (making) {
        out->push_back("CONNECT " + a->text);
        out->push_back("TO " + b->text);
        if (!direct) out->push_back("USING " + c.description);
    } else if (direct) {
        out->push_back("REMOVE " + a->text);
        out->push_back("FROM " + b->text);
    } else {
        out->push_back("REMOVE " + c.description);
        out->push_back("BETWEEN " + a->text);
        out->push_back("AND " + b->text);
    }
    out->push_back("");
    return 0;
}

// Operator messages gathered into blocks of at most ten lines. A
// connection takes its new state once the block that tells the operator
// about it has been acknowledged: the interrupt key at the box leaves the
// cable as it was, and the next request gives the instruction again.
class Blocks {
public:
    void add(const Lines& message, RouterConnection* c, int16_t state) {
        // A four-line message starts a new block when more than six lines
        // are in use, a three-line message when more than seven are.
        if (block_.size() + message.size() > kBlockLines) show();
        block_.insert(block_.end(), message.begin(), message.end());
        moves_.push_back({c, state});
    }
    void show() {
        if (block_.empty()) return;
        if (g_req.messages) show_and_wait(block_);
        for (const Move& m : moves_) m.c->state = m.state;
        block_.clear();
        moves_.clear();
    }

private:
    struct Move {
        RouterConnection* c;
        int16_t state;
    };
    Lines block_;
    std::vector<Move> moves_;
};

int16_t operator_messages() {
    Blocks blocks;
    for (int16_t n : g_req.open) {
        RouterConnection* c = find_connection(n);
        if (!c) return -1;
        if (c->state != CONN_MADE) continue;
        Lines m;
        if (message_of(*c, false, &m) != 0) return -1;
        blocks.add(m, c, CONN_OPEN);
    }
    for (int16_t n : g_req.close) {
        RouterConnection* c = find_connection(n);
        if (!c) return -1;
        Lines m;
        if (message_of(*c, true, &m) != 0) return -1;
        blocks.add(m, c, CONN_MADE);
    }
    blocks.show();
    return 0;
}

// Sends the relay commands: "unit:item;item_" ..., each item "O" or "C"
// and a relay list.
int16_t send_relay_commands() {
    const std::string& text = g_req.relay;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('_', pos);
        if (end == std::string::npos) end = text.size();
        const std::string command = text.substr(pos, end - pos);
        pos = end + 1;
        if (command.empty()) continue;
        const size_t colon = command.find(':');
        bool letter = colon == std::string::npos;
        if (!letter)
            for (size_t i = 0; i < colon; ++i)
                letter = letter || std::isalpha(static_cast<unsigned char>(command[i]));
        if (letter) return err_text("ROUTER-> MISSING UNIT # (%s)IN AUTO SWITCH COMMAND", text.c_str());
        const int16_t unit = static_cast<int16_t>(std::atoi(command.substr(0, colon).c_str()));
        size_t ipos = colon + 1;
        for (;;) {
            size_t iend = command.find(';', ipos);
            const std::string item = trim(command.substr(ipos, iend == std::string::npos ? std::string::npos : iend - ipos));
            if (!item.empty()) {
                std::string rt;
                if (item[0] == 'O') rt = "OPEN " + item.substr(1);
                else if (item[0] == 'C') rt = "CLOSE " + item.substr(1);
                else return err_text("ROUTER-> INVALID COMMAND (%s) IN AUTO SWITCH COMMAND", item.c_str());
                // A relay list is numbers: a letter in it (an "O" typed for a
                // zero) names no relay, and a scanner that refuses the list
                // would leave the path unmade without a word.
                if (std::any_of(item.begin() + 1, item.end(),
                                [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }))
                    return err_text("ROUTER-> INVALID COMMAND (%s) IN AUTO SWITCH COMMAND", item.c_str());
                if (Rt(rt.c_str(), unit) != 0) return -1;
            }
            if (iend == std::string::npos) break;
            ipos = iend + 1;
        }
    }
    return 0;
}

}  // namespace

int16_t router_state() { return g_state; }

void router_forget() {
    g_state = 0;
    g_req = Request{};
}

int16_t Route(std::string_view command) {
    g_req = Request{};
    // A request that did not complete leaves the bench in a state nobody
    // knows, until one completes.
    if (g_state == 1)
        for (RouterConnection& c : router_connections()) c.state = CONN_UNDETERMINED;
    if (g_state == 0) g_state = 1;

    if (run_driver("ROUTER", std::string(command).c_str(), kRouterTable) != 0) return -1;
    if (prune(g_req.open, true) != 0 || prune(g_req.close, false) != 0) return -1;
    if (operator_messages() != 0) return -1;
    if (send_relay_commands() != 0) return -1;
    for (int16_t n : g_req.open)
        if (RouterConnection* c = find_connection(n)) c->state = CONN_OPEN;
    for (int16_t n : g_req.close) {
        RouterConnection* c = find_connection(n);
        if (!c) continue;
        c->state = CONN_MADE;
        for (int16_t x : c->exclusive)
            if (RouterConnection* e = find_connection(x)) e->state = CONN_OPEN;
    }
    g_state = 2;
    return 0;
}
