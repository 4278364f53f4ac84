// The simulated bench built from the shipped station files: what a relay
// closing costs once the DUT looks at its input again (the wiring updates
// the path and the network is solved anew), and what the DUT pays for a
// look at an input that did not change.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "sim/bench/bench.h"
#include "sim/station.h"

namespace {

std::string station_file(const char* name) {
    std::ifstream in(std::string(MOSK_SOURCE_DIR_BENCH) + "/station/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct World {
    World() {
        plat::set_fast_clock(true);
        st.add_board(sim::Layout::PCII, 87, 0, 0);
        bench = std::make_unique<sim::Bench>(st, sim::parse_station_inventory(station_file("g_config"), 1),
                                             sim::parse_router_wiring(station_file("r_config")), sim::BenchSpec{});
        ch1 = bench->net().find("DUT.CH1");
        for (int c = 1; c <= 4; ++c) bench->net().set_load(bench->net().terminal("DUT.CH" + std::to_string(c)), 50.0, 11e-12);
        bench->net().drive_voltage(bench->net().find("Ps1.OUT"), sim::Signal::constant(1.0), 0.005);
    }
    sim::Station st;
    std::unique_ptr<sim::Bench> bench;
    sim::SignalNet::Terminal ch1;
};

World& world() {
    static World w;
    return w;
}

// Relay 101 (PS_OUT:CH1) closes or opens, then the DUT reads its input.
void BM_RelayThenDutLooks(benchmark::State& state) {
    World& w = world();
    bool closed = false;
    for (auto _ : state) {
        closed = !closed;
        w.bench->wiring().relay_changed(1, 101, closed);
        benchmark::DoNotOptimize(w.bench->net().signal_at(w.ch1).dc);
    }
    state.counters["terminals"] = w.bench->net().terminal_count();
    state.counters["links"] = w.bench->net().link_count();
}
BENCHMARK(BM_RelayThenDutLooks);

// The DUT reads an input whose network did not change (cached).
void BM_DutLooksAgain(benchmark::State& state) {
    World& w = world();
    w.bench->wiring().relay_changed(1, 101, true);
    for (auto _ : state) benchmark::DoNotOptimize(w.bench->net().signal_at(w.ch1).dc);
}
BENCHMARK(BM_DutLooksAgain);

}  // namespace
