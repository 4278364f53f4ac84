// The instrument layer on the simulated station: one command text through a
// class function and its model driver down to a device on the bus and back,
// and one router request that switches a relay path.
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
#include "sim/device.h"
#include "sim/station.h"

namespace {

// A multimeter that is always ready with a reading, and a supply and relay
// scanner that take every setting.
class Meter : public sim::Device {
public:
    explicit Meter(int a) : Device(a) { set_status(0x04); }
    void on_message(std::string_view text) override {
        if (text == "T1") reply("+1.000012E+0\r\n");
    }
};
class Listener : public sim::Device {
public:
    using Device::Device;
};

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
              " IIDNO \"C\" IDUEDATE \"n/a\" )\n");
        write(root / "C/KOVMOSK/FILES/r_config",
              "# $Revision: 1.1 $\n#### ports\n1 PS_OUT supply\n2 CH1 channel 1\n#### connections\n"
              "#### paths\nPS_OUT CH1 1 2 X X O\n#### relay commands\n1 1:C101\n2 1:O101\n");
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;

        plat::env_set("GPIB0", "PC2 0 5 87");
        sim::Bus& bus = st.add_board(sim::Layout::PCII, 87, 0, 0).bus();
        bus.attach(meter);
        bus.attach(supply);
        bus.attach(scanner);
        plat::use_ports(&st);
        if (load_inventory() != 0 || read_r_config() != 0) std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
        set_instr_layer_started(true);
        gpib_online(-1);
    }
    ~Bench() { plat::use_ports(nullptr); }
    static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

    sim::Station st;
    Meter meter{22};
    Listener supply{5};
    Listener scanner{7};
};

Bench& bench() {
    static Bench b;
    return b;
}

// A reading: the entry poll, "SO1SM006", the trigger, the status poll, the
// reply and "SM000SO0".
void BM_DmSend(benchmark::State& state) {
    bench();
    double v = 0;
    for (auto _ : state) {
        if (Dm("SEND", &v, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DmSend);

// A setting: the entry poll and two writes.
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

// One supply setting: the text parsed, the string built and written.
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
// command to the scanner.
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
