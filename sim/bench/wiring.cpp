#include "sim/bench/wiring.h"

#include <cctype>
#include <random>

namespace sim {

namespace {

// A relay contact and the bench's short coax runs to it.
constexpr double kRelayPath = 0.1;
// A cable the operator plugs.
constexpr double kCable = 0.05;
// Each arm of the resistive power splitter (two-resistor type: -6 dB per
// arm into 50 Ohm).
constexpr double kSplitterArm = 50.0;

// "CH3" -> 3; 0 when the text is not CH<digit 1-4>.
int channel_of(const std::string& s) {
    if (s.size() == 3 && s[0] == 'C' && s[1] == 'H' && s[2] >= '1' && s[2] <= '4') return s[2] - '0';
    return 0;
}

}  // namespace

Wiring::Wiring(SignalNet& net, const RouterWiring& config, const std::map<std::string, std::string>& places,
               uint64_t seed)
    : net_(net), config_(config), places_(places), seed_(seed) {
    for (int c = 1; c <= 4; ++c) channel_node(c);
    for (size_t i = 0; i < config_.paths.size(); ++i) {
        const RouterPathDef& p = config_.paths[i];
        Fixture f;
        for (const RelayItem& it : p.close_items) {
            if (!it.close) continue;
            for (int r : it.relays) f.relays.emplace_back(it.unit, r);
        }
        if (!f.relays.empty()) {
            const std::string owner = "Path" + std::to_string(i);
            SignalNet::Terminal a = SignalNet::kNone, b = SignalNet::kNone;
            std::vector<SignalNet::Link> own;
            const bool ok_a = place(p.first, owner + "a", a, own);
            const bool ok_b = place(p.second, owner + "b", b, own);
            if (ok_a && ok_b) {
                f.links = own;
                f.links.push_back(net_.link(a, b, kRelayPath, p.first + ":" + p.second));
                for (const auto& r : f.relays) by_relay_.emplace(r, i);
            } else {
                f.relays.clear();
                if (!ok_a) unplaced_.push_back(p.first);
                if (!ok_b) unplaced_.push_back(p.second);
            }
        }
        paths_.push_back(std::move(f));
    }
    for (const RouterConnDef& c : config_.connections) {
        if (c.type != 'C' || cables_.count(c.number)) continue;
        const RouterPortDef* pa = config_.port(c.port_a);
        const RouterPortDef* pb = config_.port(c.port_b);
        Fixture f;
        SignalNet::Terminal a = SignalNet::kNone, b = SignalNet::kNone;
        const std::string owner = "Cable" + std::to_string(c.number);
        if (pa && pb && place(pa->name, owner + "a", a, f.links) && place(pb->name, owner + "b", b, f.links)) {
            f.links.push_back(net_.link(a, b, kCable, c.description));
            cables_.emplace(c.number, std::move(f));
        } else {
            unplaced_.push_back(pa ? (pb ? pa->name + " - " + pb->name : pa->name) : "port " + std::to_string(c.port_a));
        }
    }
}

SignalNet::Terminal Wiring::channel_node(int n) {
    auto it = channels_.find(n);
    if (it != channels_.end()) return it->second;
    const SignalNet::Terminal tee = net_.terminal("Bench.CH" + std::to_string(n));
    const SignalNet::Terminal dut = net_.terminal("DUT.CH" + std::to_string(n));
    std::mt19937_64 g(seed_ * 31 + static_cast<uint64_t>(n));
    const double r = std::uniform_real_distribution<double>(0.05, 0.15)(g);
    cable_res_[n] = r;
    net_.set_closed(net_.link(tee, dut, r, "CH" + std::to_string(n) + " input"), true);
    channels_[n] = tee;
    return tee;
}

double Wiring::cable_resistance(int channel) const {
    auto it = cable_res_.find(channel);
    return it == cable_res_.end() ? 0 : it->second;
}

bool Wiring::place(const std::string& label, const std::string& owner, SignalNet::Terminal& at,
                   std::vector<SignalNet::Link>& own) {
    if (const int c = channel_of(label)) {
        at = channel_node(c);
        return true;
    }
    if (label.size() == 7 && label.compare(3, 4, "_WDM") == 0 && channel_of(label.substr(0, 3))) {
        auto dmm = places_.find("DMM_IN");
        if (dmm == places_.end()) return false;
        at = channel_node(channel_of(label.substr(0, 3)));
        own.push_back(net_.link(net_.terminal(dmm->second), at, kRelayPath, label + " tee"));
        return true;
    }
    if (label.size() == 7 && label[3] == '_' && channel_of(label.substr(0, 3)) && channel_of(label.substr(4))) {
        at = net_.terminal("Bench." + owner + ".SPLITTER");
        for (const std::string& arm : {label.substr(0, 3), label.substr(4)}) {
            own.push_back(net_.link(at, channel_node(channel_of(arm)), kSplitterArm, label + " arm " + arm));
        }
        return true;
    }
    auto it = places_.find(label);
    if (it == places_.end()) return false;
    at = net_.terminal(it->second);
    return true;
}

void Wiring::set_fixture(Fixture& f, bool made) {
    f.made = made;
    for (SignalNet::Link l : f.links) net_.set_closed(l, made);
}

void Wiring::refresh(Fixture& f) {
    bool all = !f.relays.empty();
    for (const auto& r : f.relays) all = all && closed_.count(r);
    if (all != f.made) set_fixture(f, all);
}

void Wiring::relay_changed(int unit, int relay, bool closed) {
    const auto key = std::make_pair(unit, relay);
    if (closed) closed_.insert(key); else closed_.erase(key);
    auto [lo, hi] = by_relay_.equal_range(key);
    for (auto it = lo; it != hi; ++it) refresh(paths_[it->second]);
}

bool Wiring::make_connection(int number) {
    const RouterConnDef* c = config_.connection(number);
    if (!c) return false;
    made_connections_.insert(number);
    if (c->type == 'M') {
        set_control(c->description, c->setting);
        return true;
    }
    auto it = cables_.find(number);
    if (it != cables_.end()) set_fixture(it->second, true);
    return true;
}

void Wiring::set_control(const std::string& name, const std::string& setting) {
    controls_[name] = setting;
    auto [lo, hi] = listeners_.equal_range(name);
    for (auto it = lo; it != hi; ++it) it->second(setting);
}

bool Wiring::break_connection(int number) {
    const RouterConnDef* c = config_.connection(number);
    if (!c) return false;
    made_connections_.erase(number);
    auto it = cables_.find(number);
    if (it != cables_.end()) set_fixture(it->second, false);
    return true;
}

bool Wiring::connection_made(int number) const { return made_connections_.count(number) != 0; }

void Wiring::on_control(const std::string& name, std::function<void(const std::string&)> listener) {
    listeners_.emplace(name, std::move(listener));
}

bool Wiring::path_made(const std::string& a, const std::string& b) const {
    for (size_t i = 0; i < config_.paths.size(); ++i) {
        const RouterPathDef& p = config_.paths[i];
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) {
            if (paths_[i].made) return true;
        }
    }
    return false;
}

}  // namespace sim
