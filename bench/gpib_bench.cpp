// The GPIB driver and the simulated station together: long transfers by DMA
// and by programmed I/O, and the round trip of a short command and reply.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gpib/gpib.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/station.h"

namespace {

constexpr int kBlock = 65535;  // the most one transfer count holds

// Answers every talk address with a block, or with a short reply after a query.
class Source : public sim::Device {
public:
    explicit Source(int a) : Device(a), block_(kBlock - 1, 'w') { block_ += '\n'; }
    void on_message(std::string_view text) override {
        if (!text.empty() && text.back() == '?') reply("VDX540,B012345,1.20\n");
    }
    void on_talk() override {
        if (output_pending() == 0) reply(block_);
    }

private:
    std::string block_;
};

struct Bench {
    Bench() {
        plat::set_fast_clock(true);
        plat::env_set("GPIB0", "PC2 0 5 87");
        plat::env_set("GPIB1", "PC2A 1 7 1");
        st.add_board(sim::Layout::PCII, 87, 0, 0).bus().attach(pio);
        st.add_board(sim::Layout::PCIIA, 1, 1, 1).bus().attach(dma);
        plat::use_ports(&st);
        gpib_online(-1);
        gpib_online(-2);
    }
    ~Bench() { plat::use_ports(nullptr); }
    sim::Station st;
    Source pio{5};
    Source dma{5};
};

Bench& bench() {
    static Bench b;
    return b;
}

// state.range(0): the board (0 programmed I/O, 1 DMA).
void BM_Read64K(benchmark::State& state) {
    bench();
    const int16_t addr = static_cast<int16_t>(state.range(0) * 100 + 5);
    std::vector<char> buf(kBlock + 1);
    for (auto _ : state) {
        const int n = gpib_read(addr, buf.data(), kBlock);
        if (n != kBlock) { state.SkipWithError(("short read " + std::to_string(n)).c_str()); break; }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_Read64K)->Arg(0)->Arg(1)->ArgName("dma");

void BM_Write64K(benchmark::State& state) {
    bench();
    const int16_t addr = static_cast<int16_t>(state.range(0) * 100 + 5);
    std::vector<char> buf(kBlock, 'r');
    for (auto _ : state) {
        if (gpib_write(addr, buf.data(), kBlock) != kBlock) state.SkipWithError("short write");
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_Write64K)->Arg(0)->Arg(1)->ArgName("dma");

// A query and its reply as the instrument layer does it: write, read, unaddress.
void BM_ShortRoundTrip(benchmark::State& state) {
    bench();
    const int16_t addr = static_cast<int16_t>(state.range(0) * 100 + 5);
    const int16_t board = static_cast<int16_t>(-1 - state.range(0));
    char buf[256];
    for (auto _ : state) {
        if (gpib_write_string("*IDN?", addr) == 0) state.SkipWithError("write failed");
        if (!gpib_read_string(buf, 255, addr)) state.SkipWithError("read failed");
        gpib_command(board, "_?", 2);
    }
}
BENCHMARK(BM_ShortRoundTrip)->Arg(0)->Arg(1)->ArgName("dma");

}  // namespace
