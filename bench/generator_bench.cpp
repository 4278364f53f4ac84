// The generators on the simulated station: one setting of the leveled sine
// generator through Sg with its correction table on (the frequency and the
// corrected level, two strings to the Fluke 6060A model, its output driven
// on the signal network), and the manual-generator guidance on the fast
// clock, on the bench built from the station's files: one round of the
// frequency guidance (an acquisition, the DUT's frequency reading, the one
// second it waits for an event while the simulated operator watches the
// screen, the message lines), a whole amplitude guidance, and the readings
// of a round that needs no operator. The simulated operator looks at the
// screen every 5 ms of real time, so a round that waits for a turn of the
// dial takes about that long however quick the station is.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/r_config.h"
#include "console/console.h"
#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "gpib/gpib.h"
#include "instruments/classes.h"
#include "instruments/os_route.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "procedures/manual_gen.h"
#include "sim/bench/bench.h"
#include "sim/bench/operator.h"
#include "sim/bench/signal_net.h"
#include "sim/instruments/manual_sine.h"
#include "sim/instruments/twin.h"
#include "sim/station.h"
#include "testlib/dut_helpers.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Fluke 6060A model alone on board 0, with the shipped sg1.tbl.
struct FlukeOnTheBus {
    FlukeOnTheBus() {
        plat::set_fast_clock(true);
        const fs::path root = fs::temp_directory_path() / "mosk_generator_bench";
        fs::create_directories(root / "C" / "KOVMOSK" / "FILES");
        plat::env_set("MOSKDRIVES", root.string());
        write(root / "C/KOVMOSK/FILES/g_config",
              "GVERSION \"$Revision: 1.1 $\"\n"
              "CEDAT ( ISYSTEMNO \"1\" INAME \"Sg\" IDDRIVER \"fl6060a\" IUNIT \"1\" IADDRESS \"2\""
              " IIDNO \"A\" IDUEDATE \"n/a\" )\n");
        write(root / "C/KOVMOSK/FILES/sg1.tbl", read(fs::path(MOSK_SOURCE_DIR_BENCH) / "station" / "sg1.tbl"));
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;
        LogMode = LOG_OFF;
        plat::env_set("GPIB0", "PC2 0 5 87");
        sim::TwinSetup s;
        s.cls = "Sg";
        s.address = 2;
        s.net = &net;
        fluke = sim::make_twin("fl6060a", s);
        st.add_board(sim::Layout::PCII, 87, 0, 0).bus().attach(*fluke);
        plat::use_ports(&st);
        if (load_inventory() != 0) std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
        set_instr_layer_started(true);
        gpib_online(-1);
        net.set_load(net.terminal("Sg1.OUT"), 50.0);
        if (Sg("RESET;TABLE ON;ATTEN 2;OUT ON", 1) != 0) std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
    }
    ~FlukeOnTheBus() { plat::use_ports(nullptr); }

    sim::Station st;
    sim::SignalNet net;
    std::unique_ptr<sim::Twin> fluke;
};

// A frequency and a level asked for alternately, as a sweep of the
// high-frequency calibration does: each command sets both the frequency and
// the corrected level.
void BM_SgCorrectedSetting(benchmark::State& state) {
    static FlukeOnTheBus b;
    int k = 0;
    for (auto _ : state) {
        const char* cmd = (++k & 1) ? "FREQ 1.00075E8;DBM -3" : "FREQ 5.0037E8;DBM -3";
        if (Sg(cmd, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_SgCorrectedSetting);

// The station's own files on a drive tree, the bench with the DUT, the
// console on the in-memory screen, the SG253 cabled to CH1 and set near
// 100 MHz.
struct ManualBench {
    ManualBench() {
        plat::set_fast_clock(true);
        const fs::path root = fs::temp_directory_path() / "mosk_manual_bench";
        fs::remove_all(root);
        fs::create_directories(root / "C" / "KOVMOSK");
        fs::create_directories(root / "sim");
        fs::copy(fs::path(MOSK_SOURCE_DIR_BENCH) / "station", root / "C" / "KOVMOSK" / "FILES",
                 fs::copy_options::recursive);
        plat::env_set("MOSKDRIVES", root.string());
        plat::env_set("MOSKSIM", (root / "sim").string());
        plat::env_set("MOSKFILES", "C:\\KOVMOSK\\FILES");
        plat::env_set("GPIB0", "PC2 0 5 87");
        plat::env_set("GPIB1", "PC2A 1 7 1");
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;
        g_run.event_query = "evmsg?";
        LogMode = LOG_OFF;
        st.add_board(sim::Layout::PCII, 87, 0, 0);
        st.add_board(sim::Layout::PCIIA, 1, 1, 1);
        plat::use_ports(&st);
        sim::install_station_bench();
        sim::build_station_bench(st);
        plat::wk::select_backend(plat::wk::Backend::Memory);
        plat::ScriptedKeys& keys = plat::kbd_use_script();
        console_open();
        plat::kbd_install();
        free_inventory();
        dut_channel_reset_all();
        if (load_inventory() != 0 || read_r_config() != 0) std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
        set_instr_layer_started(true);
        gpib_online(-1);
        // The cable message of the routing, acknowledged.
        keys.add(plat::keys::RETURN);
        if (DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 5.0e-9") < 0 ||
            route_manual(1, 1, 0) != 0)
            std::fprintf(stderr, "set-up: %s\n", last_error().c_str());
        sg253 = sim::station_bench()->instrument("Sg", 3);
        if (!sg253) std::fprintf(stderr, "set-up: no SG253 on the bench\n");
        sim::set_manual_sine_control(*sg253, "AMPLITUDE", "0.6 V p-p");
        manual_gen_state().measured_channel = 1;
    }
    sim::Station st;
    sim::Twin* sg253 = nullptr;
};

// One bench for both guidance benchmarks: the console, the keyboard hook
// and the station are the program's own, made once.
ManualBench& manual_bench() {
    static ManualBench b;
    return b;
}

// One round of the guidance: the dial stands 5 % off, the DUT reads it,
// the station asks for the trim and waits while the simulated operator
// turns the dial, and the next reading is within the 3 % and ends it.
void BM_ManualGuidanceRound(benchmark::State& state) {
    ManualBench& b = manual_bench();
    for (auto _ : state) {
        state.PauseTiming();
        sim::set_manual_sine_control(*b.sg253, "FREQUENCY", "105 MHz");
        state.ResumeTiming();
        if (check_frequency(1, 100e6, 0.03, 1, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    sim::ManualSineState s;
    sim::manual_sine_state(*b.sg253, &s);
    if (std::fabs(s.dial_hz / 100e6 - 1) > 0.03) state.SkipWithError("the operator did not set the dial");
}
BENCHMARK(BM_ManualGuidanceRound)->Unit(benchmark::kMillisecond);

// The amplitude guidance: the dial stands 20 % high, the gauge shows the
// DUT's reading of 6 divisions of 100 mV, the operator turns the dial
// until five readings in a row are in the band, and two frequency
// readings check the generator on the way.
void BM_ManualAmplitudeGuidance(benchmark::State& state) {
    ManualBench& b = manual_bench();
    const std::vector<std::string>& done = sim::station_bench()->bench_operator().log();
    const size_t done_before = done.size();
    const int beeps = beep_count();
    for (auto _ : state) {
        state.PauseTiming();
        sim::set_manual_sine_control(*b.sg253, "FREQUENCY", "100 MHz");
        sim::set_manual_sine_control(*b.sg253, "AMPLITUDE", "0.72 V p-p");
        manual_gen_state().target = 6;
        manual_gen_state().volts_per_div = 0.1;
        state.ResumeTiming();
        if (set_amplitude(1, 100e6, 0.03, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    // The operator turned it into the band (6 divisions of 100 mV +- 10 %),
    // with no round where the DUT was not triggered (each beeps).
    sim::ManualSineState s;
    sim::manual_sine_state(*b.sg253, &s);
    if (std::fabs(s.out_vpp / 0.6 - 1) > 0.12) state.SkipWithError("the operator did not set the level");
    if (beep_count() != beeps) state.SkipWithError("the DUT was not triggered");
    // How often the operator turned the amplitude dial, per guidance.
    size_t turns = 0;
    for (size_t i = done_before; i < done.size(); ++i) turns += done[i].find(" AMPLITUDE to ") != std::string::npos;
    state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManualAmplitudeGuidance)->Unit(benchmark::kMillisecond);

// The station's own share of a round, without waiting for the operator
// (who looks at the screen every 5 ms of real time, which bounds the two
// benchmarks above): the level and frequency already right, the amplitude
// routine checks the trigger, takes three level readings and two frequency
// readings, and returns without asking anything.
void BM_ManualReadingsWithoutTheOperator(benchmark::State& state) {
    ManualBench& b = manual_bench();
    const std::vector<std::string>& done = sim::station_bench()->bench_operator().log();
    sim::set_manual_sine_control(*b.sg253, "FREQUENCY", "100 MHz");
    sim::set_manual_sine_control(*b.sg253, "AMPLITUDE", "0.6 V p-p");
    manual_gen_state().target = 6;
    manual_gen_state().volts_per_div = 0.1;
    const size_t done_before = done.size();
    for (auto _ : state) {
        if (set_amplitude(1, 100e6, 0.03, 1) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    if (done.size() != done_before) state.SkipWithError("the operator had to act");
}
BENCHMARK(BM_ManualReadingsWithoutTheOperator)->Unit(benchmark::kMillisecond);

}  // namespace
