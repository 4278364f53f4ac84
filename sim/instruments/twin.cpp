#include "sim/instruments/twin.h"

#include "sim/instruments/models.h"

namespace sim {

namespace {

using Factory = std::unique_ptr<Twin> (*)(const TwinSetup&);

struct TwinEntry {
    const char* driver;  // the inventory's IDDRIVER
    Factory make;
};

// Every inventory driver name the simulated station has an instrument for.
// The Fluke 8842A answers in the 8840A's language (one driver serves both).
constexpr TwinEntry kTwins[] = {
    {"hp3456a", make_hp3456a}, {"hp3478a", make_hp3478a}, {"fl8840a", make_fl8840a},
    {"fl8842a", make_fl8842a}, {"dm7210", make_dm7210},   {"dm7310", make_dm7310},
    {"dm3780", make_dm3780},   {"ps7210", make_ps7210},   {"ps7204", make_ps7204},
    {"dp4400", make_dp4400},   {"si7220", make_si7220},   {"rx3100", make_rx3100},
    {"msx6150", make_msx6150}, {"mi7210", make_mi7210},
    {"fl6060a", make_fl6060a}, {"fl6060b", make_fl6060b}, {"fl6061a", make_fl6061a},
    {"hp8642a", make_hp8642a}, {"hp8656a", make_hp8656a}, {"sg7230", make_sg7230},
    {"wt6722a20", make_wt6722a}, {"wt6747a20", make_wt6747a}, {"wt6759b10", make_wt6759b},
    {"hp3325a", make_hp3325a}, {"hp8116a", make_hp8116a}, {"fg7210", make_fg7210},
    {"at7210", make_at7210},   {"tm4471", make_tm4471},
    {"hp437b", make_hp437b},   {"ma6960", make_ma6960},   {"hu47770h", make_hu47770h}, {"hp436a", make_hp436a},
    {"dc7210", make_dc7210},   {"dc3780", make_dc3780},
    {"cg7201", make_cg7201},   {"cg7210", make_cg7210},   {"cg7211", make_cg7211},
    {"osc3780", make_osc3780},
};

const TwinEntry* find_entry(std::string_view driver) {
    for (const TwinEntry& e : kTwins) {
        if (driver == e.driver) return &e;
    }
    return nullptr;
}

}  // namespace

Twin::Twin(const TwinSetup& s) : Device(s.address, s.secondary), setup_(s), random_(s.seed) {}

std::string Twin::label() const { return setup_.cls + std::to_string(setup_.unit); }

SignalNet::Terminal Twin::terminal(std::string_view port) {
    if (!setup_.net) return SignalNet::kNone;
    return setup_.net->terminal(label() + "." + std::string(port));
}

std::unique_ptr<Twin> make_twin(std::string_view driver, const TwinSetup& s) {
    const TwinEntry* e = find_entry(driver);
    return e ? e->make(s) : nullptr;
}

bool has_twin(std::string_view driver) { return find_entry(driver) != nullptr; }

std::vector<std::string> twin_drivers() {
    std::vector<std::string> out;
    for (const TwinEntry& e : kTwins) out.emplace_back(e.driver);
    return out;
}

}  // namespace sim
