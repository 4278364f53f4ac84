// INTERIM, until the bench builder lands (engineer "bench" folds this in):
// a bench of the DUT alone. It reads the bench file, writes the unit's
// truth, and puts the VDX540 on board 1 at the address of the first
// inventory entry whose name begins "Dut" (primary address 1 when the
// inventory cannot be read; the station's address search finds it anyway).
//
//   sim::set_bench_builder(&sim::build_dut_only_bench);   // app/test_main.cpp
#pragma once

#include "sim/station.h"

namespace sim {

// Throws std::runtime_error (the reason the station cannot be built).
void build_dut_only_bench(Station& st);

}  // namespace sim
