#include "sim/bench/bench_sections.h"

#include <cctype>

#include "sim/bench/bench_file.h"

namespace sim {

namespace {

// "Dm1", "Atten2": a class name and a unit number.
bool instrument_label(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0 || i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    }
    return true;
}

}  // namespace

void read_instruments_table(const BenchTable& t, BenchSpec& spec) {
    InstrumentsSpec& out = spec.instruments;
    if (const auto seed = t.integer("seed", 0, INT64_MAX)) out.seed = static_cast<uint64_t>(*seed);
    for (const std::string& key : t.keys()) {
        if (key == "seed") continue;
        if (!instrument_label(key))
            t.refuse(key, "an instrument is named by its class and unit as in g_config, such as Dm1 or Rt1");
        const BenchTable x = t.table(key);
        x.allow_only({"fault", "delay", "stuck_open", "address"});
        InstrumentFaults f;
        const auto fault = x.word("fault", {"none", "off_bus", "mute", "slow", "garbage"});
        if (fault == "off_bus") f.bus.off_bus = true;
        if (fault == "mute") f.bus.mute = true;
        if (fault == "garbage") f.bus.garbage = true;
        const auto delay = x.number("delay", 0, 3600);
        if (delay && fault != "slow") x.refuse("delay", "a delay belongs to fault = \"slow\"");
        if (fault == "slow") f.bus.reply_delay_us = static_cast<int64_t>(delay.value_or(60.0) * 1e6);
        if (const auto address = x.integer("address", 0, 30)) f.address = static_cast<int>(*address);
        if (const auto stuck = x.integers("stuck_open", 1, 999)) {
            for (int64_t r : *stuck) f.stuck_open.insert(static_cast<int>(r));
        }
        out.faults[key] = f;
    }
}

void read_operator_table(const BenchTable& t, BenchSpec& spec) {
    t.allow_only({"behaviour"});
    if (const auto b = t.word("behaviour", {"careful", "careless", "idle"})) spec.operator_spec.behaviour = *b;
}

}  // namespace sim
