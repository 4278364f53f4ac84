// Puts the unit the bench file describes on a bus.
//
//   sim::BenchSpec bench = sim::read_bench(sim::sim_state_dir());
//   sim::Vdx540& dut = sim::attach_vdx540(board1.bus(), bench, sim::sim_state_dir(), 1);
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

Vdx540& attach_vdx540(Bus& bus, const BenchSpec& bench, const std::filesystem::path& state_dir, int primary,
                      int secondary = -1);

}  // namespace sim
