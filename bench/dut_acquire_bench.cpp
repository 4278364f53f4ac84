// The simulated VDX540's acquisition engine over the bus: one acquisition
// sequence (a sine on CH1, 500 points, edge trigger) with its *OPC event,
// and a 10 000-point CURVE? at width 2 ("#520000", the points, a line feed).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/dut_bench.h"

namespace {

sim::Signal sine() {
    sim::Signal s = sim::Signal::constant(0.05);
    s.sines.push_back({0.3, 1e6, 0.0});
    return s;
}

mosk_bench::DutOnTheBus& bench() {
    static mosk_bench::DutOnTheBus b{sine()};
    static const bool set_up =
        b.say("CH1:VOLTS 0.1;:HORIZONTAL:MAIN:SCALE 2e-6;:TRIGGER:MAIN:EDGE:SOURCE CH1;:TRIGGER:MAIN:LEVEL 0.05");
    (void)set_up;
    return b;
}

constexpr int kCurveBytes = 20008;

// As doacquire, then one measurement (the record is made when looked at).
void BM_AcquisitionSequence(benchmark::State& state) {
    auto& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 500;:ACQUIRE:MODE SAMPLE");
    for (auto _ : state) {
        if (!b.acquire()) state.SkipWithError("no 402");
        b.ask("MEASUREMENT:IMMED:SOURCE1 CH1;TYPE PK2PK;VALUE?");
    }
}
BENCHMARK(BM_AcquisitionSequence)->Unit(benchmark::kMicrosecond);

void curve(benchmark::State& state, std::vector<char>& buf) {
    bench().say("CURVE?");
    if (gpib_read(101, buf.data(), static_cast<int>(buf.size())) != kCurveBytes) state.SkipWithError("short curve");
}

// The transfer of a record already made.
void BM_Curve10k(benchmark::State& state) {
    auto& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 15000;:ACQUIRE:MODE SAMPLE;:DATA:SOURCE CH1;START 1;STOP 10000;WIDTH 2");
    b.acquire();
    std::vector<char> buf(kCurveBytes + 100);
    for (auto _ : state) curve(state, buf);
    state.SetBytesProcessed(state.iterations() * kCurveBytes);
}
BENCHMARK(BM_Curve10k)->Unit(benchmark::kMicrosecond);

// A new 15 000-point acquisition of the sine, and 10 000 of its points.
void BM_AcquireAndCurve10k(benchmark::State& state) {
    auto& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 15000;:ACQUIRE:MODE SAMPLE;:DATA:SOURCE CH1;START 1;STOP 10000;WIDTH 2");
    std::vector<char> buf(kCurveBytes + 100);
    for (auto _ : state) {
        b.acquire();
        curve(state, buf);
    }
}
BENCHMARK(BM_AcquireAndCurve10k)->Unit(benchmark::kMicrosecond);

}  // namespace
