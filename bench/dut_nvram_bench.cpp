// The simulated VDX540's NV RAM: a constant written over the bus, with the
// durable save that follows it (the file replaced, flushed to the disk),
// and the save alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/dut_bench.h"

namespace {

mosk_bench::DutOnTheBus& bench() {
    static mosk_bench::DutOnTheBus b;
    return b;
}

void BM_NvConstantWrite(benchmark::State& state) {
    auto& b = bench();
    int64_t n = 0;
    for (auto _ : state) {
        if (!b.say("LONGCONSTANT:AT 4800, " + std::to_string(++n % 1000))) state.SkipWithError("write failed");
    }
    benchmark::DoNotOptimize(b.dut->nvram().get(sim::NvType::Long, 4800));
}
BENCHMARK(BM_NvConstantWrite)->Unit(benchmark::kMicrosecond);

void BM_NvSaveAlone(benchmark::State& state) {
    auto& b = bench();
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
    auto& b = bench();
    for (auto _ : state) benchmark::DoNotOptimize(b.ask("LONGCONSTANT:AT? 4800"));
}
BENCHMARK(BM_NvConstantQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
