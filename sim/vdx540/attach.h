// Puts the unit the bench file describes on a bus.
//
//   sim::BenchSpec bench = sim::read_bench(sim::sim_state_dir());
//   sim::Vdx540& dut = sim::attach_vdx540(board1.bus(), bench, sim::sim_state_dir(), 1, -1, &net);
//
// The unit's resolved truth goes to unit-truth.toml in the state folder, its
// NV RAM to nvram-<serial>.bin there. Throws std::runtime_error when the
// folder cannot hold them.
#pragma once

#include <filesystem>

#include "sim/bench/bench_file.h"
#include "sim/bus.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

// `net`: the bench's signal network, where the unit's inputs are "DUT.CH1"..
// "DUT.CH4" (nullptr: its inputs stay open).
Vdx540& attach_vdx540(Bus& bus, const BenchSpec& bench, const std::filesystem::path& state_dir, int primary,
                      int secondary = -1, SignalNet* net = nullptr);

}  // namespace sim
