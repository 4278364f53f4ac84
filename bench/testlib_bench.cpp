// The test library's hot paths: one evaluated step through checkspec with
// the real data log (a passing step, and a failing one that also goes to the
// pass/fail table on the screen), one acquisition with its completion event,
// and a 10 000-point CURVE? through read_dut_wfm at both widths, over the
// emulated DUT bus on the fast clock — against a device that only answers
// (the station's own cost) and against the simulated VDX540 with a sine on
// its input (the unit's acquisition included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/log_state.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_sel_mode.h"
#include "gpib/dutio.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "sim/bench/signal_net.h"
#include "sim/station.h"
#include "sim/vdx540/vdx540.h"
#include "testlib/chk_spec.h"
#include "testlib/dut_helpers.h"
#include "tests/drive_tree.h"

namespace {

constexpr int kPoints = 10000;

// A DUT that answers the channel's status queries, completes *OPC at once
// and sends a record of kPoints points in the width asked for.
class WaveDut : public sim::Device {
public:
    using Device::Device;
    void on_message(std::string_view text) override {
        clear_output();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        if (text == "*ESR?" || text == "*esr?" || text == "*STB?") {
            reply(pending_ ? "1\n" : "0\n");
        } else if (text == "evmsg?" || text == "EVENT?") {
            reply(pending_ ? "402,\"Operation complete\"\n" : "0,\"No events to report\"\n");
            pending_ = false;
        } else if (text.find("*OPC") != std::string_view::npos || text.find("*opc") != std::string_view::npos) {
            pending_ = true;
            request_service();
        } else if (text == ":DATA:START?") {
            reply("1\n");
        } else if (text == ":DATA:STOP?") {
            reply(std::to_string(kPoints) + "\n");
        } else if (text.substr(0, 11) == "DATA:WIDTH ") {
            width_ = text.back() == '2' ? 2 : 1;
        } else if (text == "CURVE?") {
            reply(curve(width_));
        }
    }

private:
    static std::string curve(int width) {
        std::string data;
        for (int j = 0; j < kPoints; ++j) {
            const int v = ((j * 37) % 200 - 100) * (width == 2 ? 256 : 1);
            data += static_cast<char>(v & 0xFF);
            if (width == 2) data += static_cast<char>((v >> 8) & 0xFF);
        }
        const std::string len = std::to_string(data.size());
        return "#" + std::to_string(len.size()) + len + data + "\n";
    }
    bool pending_ = false;
    int width_ = 1;
};

struct BenchStation {
    BenchStation() {
        plat::set_fast_clock(true);
        plat::env_set("GPIB1", "PC2A 1 7 1");
        drives.write("KOVMOSK/FILES/g_config",
                     "GVERSION \"$Revision: 1.1 $\"\n"
                     "CEDAT ( ISYSTEMNO \"1\" INAME \"Dut\" IDDRIVER \"vdx540\" IUNIT \"1\" IADDRESS \"1\" "
                     "IIDNO \"DUT\" IDUEDATE \"n/a\" )\n");
        std::filesystem::create_directories(drives.host("KOVMOSK/VDX540"));
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;
        g_run.event_query = "evmsg?";
        board1 = &st.add_board(sim::Layout::PCIIA, 1, 1, 1);
        board1->bus().attach(dut);
        plat::use_ports(&st);
        static plat::ScriptedKeys keys;
        plat::kbd_set_source(&keys);
        console_use_memory();
        console_open();
        char buf[80];
        if (DutWrite("*ESR?") < 0 || DutRead(buf, sizeof buf) < 0) std::abort();
    }
    ~BenchStation() {
        console_close();
        plat::use_ports(nullptr);
    }
    // Puts the simulated unit in place of the answering device, with a
    // 1 MHz sine on channel 1 and a record of 15 000 points.
    void use_unit() {
        if (unit) return;
        board1->bus().detach(dut);
        dut_channel_reset_all();
        unit = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), drives.root() / "sim", &net);
        board1->bus().attach(*unit);
        sim::Signal s;
        s.sines.push_back({0.3, 1e6, 0.0});
        net.drive_voltage(net.terminal("DUT.CH1"), s, 0.005);
        for (const char* c : {"DATA:ENCDG SRIBINARY", "CH1:VOLTS 0.1", "HORIZONTAL:MAIN:SCALE 1E-5",
                              "HORIZONTAL:RECORDLENGTH 15000", "TRIGGER:MAIN:EDGE:SOURCE CH1",
                              "DATA:SOURCE CH1;START 1;STOP 10000"})
            if (DutWrite(c) < 0) std::abort();
    }
    mosk_test::DriveTree drives;
    sim::Station st;
    sim::Board* board1 = nullptr;
    WaveDut dut{1};
    sim::SignalNet net;
    std::unique_ptr<sim::Vdx540> unit;
};

BenchStation& station() {
    static BenchStation s;
    return s;
}

// state.range(0): 1 a failing step (logged and shown in the table), 0 a passing one.
void BM_CheckspecLogged(benchmark::State& state) {
    station();
    log_reset();
    g_run.dut_name = "VDX540";
    g_run.dut_serial = "B099999";
    TestMode = TESTMODE_FULL;
    LogMode = LOG_ON;
    if (logsh() != 0 || logth("dcgain") != 0) state.SkipWithError(last_error().c_str());
    StepRecord step;
    step.step_number = 12;
    step.units = "%";
    step.absolute[0] = -1.5;
    step.absolute[1] = 1.5;
    StepResult* r = result_reset();
    r->step = &step;
    r->cmp_def = CMP_RANGE;
    r->value_digits = 3;
    r->limit_digits = 2;
    r->description = "CH1 gain 10 mV/div";
    r->value = state.range(0) ? 2.125 : 0.213;
    for (auto _ : state) {
        if (checkspec(r) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    logtf(END_PASS);
    log_reset();
}
BENCHMARK(BM_CheckspecLogged)->Arg(0)->Arg(1)->ArgName("failing")->Unit(benchmark::kMicrosecond);

void BM_Doacquire(benchmark::State& state) {
    station();
    for (auto _ : state) {
        if (doacquire(10) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Doacquire)->Unit(benchmark::kMicrosecond);

// state.range(0): the data width.
void BM_ReadDutWfm10000(benchmark::State& state) {
    station();
    const int width = static_cast<int>(state.range(0));
    std::vector<int16_t> points(wfm_buffer_bytes(kPoints) / 2);
    for (auto _ : state) {
        if (read_dut_wfm(points.data(), width, wfm_buffer_bytes(kPoints)) != 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadDutWfm10000)->Arg(1)->Arg(2)->ArgName("width")->Unit(benchmark::kMillisecond);

// One acquisition of the simulated unit and its 10 000 points (width 2).
void BM_UnitAcquireAndReadWfm10000(benchmark::State& state) {
    station().use_unit();
    std::vector<int16_t> points(wfm_buffer_bytes(kPoints) / 2);
    for (auto _ : state) {
        if (doacquire(10) != 0 || read_dut_wfm(points.data(), 2, wfm_buffer_bytes(kPoints)) != 0 ||
            wfm_point_count() != kPoints) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_UnitAcquireAndReadWfm10000)->Unit(benchmark::kMillisecond);

}  // namespace
