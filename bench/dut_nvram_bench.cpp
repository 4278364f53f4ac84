// The simulated VDX540's NV RAM: a constant written over the bus, with the
// durable save that follows it (the file replaced, flushed to the disk),
// and the save alone.
#include <benchmark/benchmark.h>

#include <string>

#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/station.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/vdx540.h"

namespace {

struct Bench {
    Bench() {
        plat::set_fast_clock(true);
        plat::env_set("GPIB1", "PC2A 1 7 0");
        board = &st.add_board(sim::Layout::PCIIA, 0, 1, 1);
        plat::use_ports(&st);
        gpib_online(-2);
        // The state folder: MOSKBENCHDIR names one on the disk to measure
        // (the system's temporary folder may be in memory).
        const auto where = plat::env_get("MOSKBENCHDIR");
        dir = where ? std::filesystem::path(*where) : tmp.path();
        dut = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), dir);
        board->bus().attach(*dut);
        gpib_write_string("HEADER OFF;PASSWORD JUNIPER\n", 101);
    }
    ~Bench() { plat::use_ports(nullptr); }
    sim_test::TempDir tmp;
    std::filesystem::path dir;
    sim::Station st;
    sim::Board* board = nullptr;
    std::unique_ptr<sim::Vdx540> dut;
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_NvConstantWrite(benchmark::State& state) {
    Bench& b = bench();
    int64_t n = 0;
    for (auto _ : state) {
        const std::string cmd = "LONGCONSTANT:AT 4800, " + std::to_string(++n % 1000) + "\n";
        if (gpib_write_string(cmd, 101) == 0) state.SkipWithError("write failed");
    }
    benchmark::DoNotOptimize(b.dut->nvram().get(sim::NvType::Long, 4800));
}
BENCHMARK(BM_NvConstantWrite)->Unit(benchmark::kMicrosecond);

void BM_NvSaveAlone(benchmark::State& state) {
    Bench& b = bench();
    const sim::NvFile file(b.dir / "nvram-bench.bin");
    sim::NvRam nv;
    std::string why;
    for (auto _ : state) {
        if (!file.save(nv, why)) state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_NvSaveAlone)->Unit(benchmark::kMicrosecond);

// A constant read over the bus, for comparison: nothing to save.
void BM_NvConstantQuery(benchmark::State& state) {
    bench();
    char buf[64];
    for (auto _ : state) {
        gpib_write_string("LONGCONSTANT:AT? 4800\n", 101);
        gpib_read_string(buf, sizeof buf - 1, 101);
    }
}
BENCHMARK(BM_NvConstantQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
