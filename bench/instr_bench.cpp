// The instrument layer on the simulated station: one command text through a
// class function and its model driver down to an instrument on the bus and
// back, and one router request that switches a relay path. The instruments
// are the simulated station's own models (HP 3456A, DP4400, SI7220 on a
// signal network); the reading uses a meter that is always ready, since the
// HP 3456A model integrates for its 10 power-line cycles of program time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "config/r_config.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/gpib.h"
#include "instruments/classes.h"
#include "instruments/os_route.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/bench/signal_net.h"
#include "sim/device.h"
#include "sim/instruments/twin.h"
#include "sim/station.h"

namespace {

// A multimeter that is always ready with a reading.
class ReadyMeter : public sim::Device {
public:
    explicit ReadyMeter(int a) : Device(a) { set_status(0x04); }
    void on_message(std::string_view text) override {
        if (text == "T1") reply("+1.000012E+0\r\n");
    }
};

std::unique_ptr<sim::Twin> twin(const char* driver, const char* cls, int address, sim::SignalNet& net) {
    sim::TwinSetup s;
    s.cls = cls;
    s.unit = 1;
    s.address = address;
    s.net = &net;
    return sim::make_twin(driver, s);
}

struct Bench {
    Bench() {
        plat::set_fast_clock(true);
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "mosk_instr_bench";
        std::filesystem::create_directories(root / "C" / "KOVMOSK" / "FILES");
        plat::env_set("MOSKDRIVES", root.string());
        write(root / "C/KOVMOSK/FILES/g_config",
              "GVERSION \"$Revision: 1.1 $\"\n"
              "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\" IADDRESS \"22\""
              " IIDNO \"A\" IDUEDATE \"n/a\" )\n"
              "CEDAT ( ISYSTEMNO \"1\" INAME \"Ps\" IDDRIVER \"dp4400\" IUNIT \"1\" IADDRESS \"5\""
              " IIDNO \"B\" IDUEDATE \"n/a\" )\n"
              "CEDAT ( ISYSTEMNO \"1\" INAME \"Rt\" IDDRIVER \"si7220\" IUNIT \"1\" IADDRESS \"7\""
              " IIDNO \"C\" IDUEDATE \"n/a\" )\n"
              "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"2\" IADDRESS \"23\""
              " IIDNO \"D\" IDUEDATE \"n/a\" )\n");
        write(root / "C/KOVMOSK/FILES/r_config",
              "# $Revision: 1.1 $\n#### ports\n1 PS_OUT supply\n2 CH1 channel 1\n#### connections\n"
              "#### paths\nPS_OUT CH1 1 2 X X O\n#### relay commands\n1 1:C101\n2 1:O101\n");
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;

        plat::env_set("GPIB0", "PC2 0 5 87");
        sim::Bus& bus = st.add_board(sim::Layout::PCII, 87, 0, 0).bus();
        bus.attach(ready);
        bus.attach(*meter);
        bus.attach(*supply);
        bus.attach(*scanner);
        plat::use_ports(&st);
        if (load_inventory() != 0 || read_r_config() != 0) std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
        set_instr_layer_started(true);
        gpib_online(-1);
    }
    ~Bench() { plat::use_ports(nullptr); }
    static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

    sim::Station st;
    sim::SignalNet net;
    ReadyMeter ready{23};
    std::unique_ptr<sim::Twin> meter = twin("hp3456a", "Dm", 22, net);
    std::unique_ptr<sim::Twin> supply = twin("dp4400", "Ps", 5, net);
    std::unique_ptr<sim::Twin> scanner = twin("si7220", "Rt", 7, net);
};

Bench& bench() {
    static Bench b;
    return b;
}

// A reading from the meter that is always ready: the entry poll,
// "SO1SM006", the trigger, the status poll, the reply and "SM000SO0".
void BM_DmSend(benchmark::State& state) {
    bench();
    double v = 0;
    for (auto _ : state) {
        if (Dm("SEND", &v, 2) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DmSend);

// A reading of the HP 3456A model, integrating for 10 power-line cycles of
// program time while the driver polls its status byte.
void BM_DmSendModel(benchmark::State& state) {
    bench();
    double v = 0;
    for (auto _ : state) {
        if (Dm("TRIG SINGLE;SEND", &v, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DmSendModel);

// A setting of the HP 3456A model: the entry poll and two writes.
void BM_DmModeAndRange(benchmark::State& state) {
    bench();
    double v = 0;
    for (auto _ : state)
        if (Dm("MODE DCV;RANGE 10 DCV", &v, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
}
BENCHMARK(BM_DmModeAndRange);

// One setting of the DP4400 model: the text parsed, the string built and
// written, the source's output driven on the signal network.
void BM_PsVolts(benchmark::State& state) {
    bench();
    for (auto _ : state)
        if (Ps("VOLTS 1.5", 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
}
BENCHMARK(BM_PsVolts);

// A relay path closed and opened again: two requests, each one relay
// command to the SI7220 model.
void BM_RouteRelayPath(benchmark::State& state) {
    bench();
    for (auto _ : state) {
        if (Route("CLOSE PS_OUT:CH1") != 0 || Route("OPEN PS_OUT:CH1") != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RouteRelayPath);

}  // namespace
