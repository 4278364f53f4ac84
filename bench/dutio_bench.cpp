// The DUT channel over the emulated bus: a query and its reply as every
// procedure makes them (DutWrite, DutRead, with the spurious-SRQ drain on
// both), against the simulated VDX540 and against a bare device, and a
// calibration constant written into the unit's NV RAM with its save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "config/config.h"
#include "console/console.h"
#include "executive/globals.h"
#include "gpib/dutio.h"
#include "gpib/gpib.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/scripted_device.h"
#include "sim/station.h"
#include "sim/vdx540/vdx540.h"
#include "tests/drive_tree.h"

namespace {

// A device that answers the channel's status queries and nothing else: the
// cost of the channel and the emulation alone.
class Bare : public sim::Device {
public:
    using Device::Device;
    void on_message(std::string_view text) override {
        clear_output();  // a new message discards an unread reply
        if (text == "*ESR?" || text == "*esr?" || text == "*STB?") {
            reply(pending_ ? "1\n" : "0\n");
        } else if (text == "evmsg?") {
            reply(pending_ ? "402,\"Operation complete\"\n" : "0,\"No events to report\"\n");
            pending_ = false;
        } else if (text == "*RST;*OPC") {
            pending_ = true;
            request_service();
        }
    }

private:
    bool pending_ = false;
};

struct Station {
    Station() {
        plat::set_fast_clock(true);
        plat::env_set("GPIB0", "PC2 0 5 87");
        plat::env_set("GPIB1", "PC2A 1 7 1");
        drives.write("KOVMOSK/FILES/g_config",
                     "GVERSION \"$Revision: 1.1 $\"\n"
                     "CEDAT ( ISYSTEMNO \"1\" INAME \"Dut\" IDDRIVER \"vdx540\" IUNIT \"1\" IADDRESS \"1\" "
                     "IIDNO \"DUT\" IDUEDATE \"n/a\" )\n");
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.station_number = 1;
        g_run.event_query = "evmsg?";
        board1 = &st.add_board(sim::Layout::PCIIA, 1, 1, 1);
        plat::use_ports(&st);
        console_use_memory();
        console_open();
    }
    ~Station() {
        console_close();
        plat::use_ports(nullptr);
    }
    // Puts the simulated unit (or the bare device) alone on the DUT's bus
    // and opens the channel to it.
    void use(bool unit) {
        if (dut) board1->bus().detach(*dut);
        dut_channel_reset_all();
        if (unit) dut = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), drives.root() / "sim");
        else dut = std::make_unique<Bare>(1);
        board1->bus().attach(*dut);
        char buf[80];
        if (DutWrite("*ESR?") < 0 || DutRead(buf, sizeof buf) < 0) std::abort();
    }
    mosk_test::DriveTree drives;
    sim::Station st;
    sim::Board* board1 = nullptr;
    std::unique_ptr<sim::Device> dut;
};

Station& station() {
    static Station s;
    return s;
}

// state.range(0): 1 the simulated VDX540, 0 a bare device.
void BM_DutEsrRoundTrip(benchmark::State& state) {
    station().use(state.range(0) != 0);
    char buf[80];
    for (auto _ : state) {
        if (DutWrite("*ESR?") < 0 || DutRead(buf, sizeof buf) < 0) {
            state.SkipWithError("round trip failed");
            break;
        }
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_DutEsrRoundTrip)->Arg(1)->Arg(0)->ArgName("vdx540")->Unit(benchmark::kMicrosecond);

// A long constant written and saved durably, as the calibration procedures
// write their results.
void BM_DutConstantWrite(benchmark::State& state) {
    station().use(true);
    if (DutWrite(":PASSWORD JUNIPER") < 0) state.SkipWithError("password refused");
    long value = 0;
    for (auto _ : state) {
        const std::string cmd = "LONGCONSTANT:AT 4404, " + std::to_string(value++ % 1000);
        if (DutWrite(cmd) < 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_DutConstantWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
