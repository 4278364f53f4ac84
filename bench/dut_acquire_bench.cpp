// The simulated VDX540's acquisition engine over the bus: one acquisition
// sequence (a sine on CH1, 500 points, edge trigger) with its *OPC event,
// and a 10 000-point CURVE? at width 2 ("#520000", the points, a line feed).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/bench/signal_net.h"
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
        const auto gen = net.terminal("Gen.OUT");
        net.set_closed(net.link(gen, net.terminal("DUT.CH1"), 0.01, "cable"), true);
        sim::Signal s = sim::Signal::constant(0.05);
        s.sines.push_back({0.3, 1e6, 0.0});
        net.drive_voltage(gen, s, 50);
        dut = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), tmp.path(), &net);
        board->bus().attach(*dut);
        say(":HEADER OFF;:DATA:ENCDG SRIBINARY;:DESE 255;*ESE 255;*SRE 32");
        say("CH1:VOLTS 0.1;:HORIZONTAL:MAIN:SCALE 2e-6;:TRIGGER:MAIN:EDGE:SOURCE CH1;:TRIGGER:MAIN:LEVEL 0.05");
        ask("*ESR?");
        ask("evmsg?");
    }
    ~Bench() { plat::use_ports(nullptr); }
    void say(const std::string& s) { gpib_write_string(s + "\n", 101); }
    std::string ask(const std::string& s) {
        say(s);
        static char buf[256];
        return gpib_read_string(buf, sizeof buf - 1, 101) ? buf : "";
    }
    sim_test::TempDir tmp;
    sim::SignalNet net;
    sim::Station st;
    sim::Board* board = nullptr;
    std::unique_ptr<sim::Vdx540> dut;
};

Bench& bench() {
    static Bench b;
    return b;
}

// As doacquire: the sequence started, the SRQ waited for, the event read.
void BM_AcquisitionSequence(benchmark::State& state) {
    Bench& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 500;:ACQUIRE:MODE SAMPLE");
    for (auto _ : state) {
        b.say("acquire:stopa seq;state run;*opc");
        while ((gpib_board_status(-2) & GPIB_SRQ) == 0) plat::poll_pause();
        int16_t stb;
        gpib_serial_poll(101, &stb);
        b.ask("*ESR?");
        if (b.ask("evmsg?").substr(0, 4) != "402,") state.SkipWithError("no 402");
        // The record is made when someone looks at it.
        b.ask("MEASUREMENT:IMMED:SOURCE1 CH1;TYPE PK2PK;VALUE?");
    }
}
BENCHMARK(BM_AcquisitionSequence)->Unit(benchmark::kMicrosecond);

void BM_Curve10k(benchmark::State& state) {
    Bench& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 15000;:ACQUIRE:MODE SAMPLE;:DATA:SOURCE CH1;START 1;STOP 10000;WIDTH 2");
    b.say("acquire:stopa seq;state run");
    plat::sleep_us(1'000'000);
    b.ask("ACQUIRE:NUMACQ?");
    std::vector<char> buf(20100);
    for (auto _ : state) {
        b.say("CURVE?");
        const int n = gpib_read(101, buf.data(), static_cast<int>(buf.size()));
        if (n != 20008) state.SkipWithError(("short curve " + std::to_string(n)).c_str());
    }
    state.SetBytesProcessed(state.iterations() * 20008);
}
BENCHMARK(BM_Curve10k)->Unit(benchmark::kMicrosecond);

// A new 15 000-point acquisition of the sine, and 10 000 of its points.
void BM_AcquireAndCurve10k(benchmark::State& state) {
    Bench& b = bench();
    b.say(":HORIZONTAL:RECORDLENGTH 15000;:ACQUIRE:MODE SAMPLE;:DATA:SOURCE CH1;START 1;STOP 10000;WIDTH 2");
    std::vector<char> buf(20100);
    for (auto _ : state) {
        b.say("acquire:stopa seq;state run;*opc");
        while ((gpib_board_status(-2) & GPIB_SRQ) == 0) plat::poll_pause();
        int16_t stb;
        gpib_serial_poll(101, &stb);
        b.ask("*ESR?");
        b.ask("evmsg?");
        b.say("CURVE?");
        if (gpib_read(101, buf.data(), static_cast<int>(buf.size())) != 20008) state.SkipWithError("short curve");
    }
}
BENCHMARK(BM_AcquireAndCurve10k)->Unit(benchmark::kMicrosecond);

}  // namespace
