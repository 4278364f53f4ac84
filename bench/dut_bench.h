// The simulated VDX540 on board 1 for the benchmarks: the station's driver,
// the fast clock, a signal network with a source on CH1, a fresh state
// folder (or MOSKBENCHDIR, to measure a disk of one's choice).
#pragma once

#include <memory>
#include <string>

#include "gpib/gpib.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/bench/signal_net.h"
#include "sim/station.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/vdx540.h"

namespace mosk_bench {

struct DutOnTheBus {
    explicit DutOnTheBus(const sim::Signal& ch1 = sim::Signal{}) {
        plat::set_fast_clock(true);
        plat::env_set("GPIB1", "PC2A 1 7 0");
        board = &st.add_board(sim::Layout::PCIIA, 0, 1, 1);
        plat::use_ports(&st);
        gpib_online(-2);
        const auto gen = net.terminal("Gen.OUT");
        net.set_closed(net.link(gen, net.terminal("DUT.CH1"), 0.01, "cable"), true);
        net.drive_voltage(gen, ch1, 50);
        const auto where = plat::env_get("MOSKBENCHDIR");
        dir = where ? std::filesystem::path(*where) : tmp.path();
        dut = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), dir, &net);
        board->bus().attach(*dut);
        say(":HEADER OFF;:DATA:ENCDG SRIBINARY;:DESE 255;*ESE 255;*SRE 32;PASSWORD JUNIPER");
        ask("*ESR?");
        ask("evmsg?");
    }
    ~DutOnTheBus() { plat::use_ports(nullptr); }
    bool say(const std::string& s) { return gpib_write_string(s + "\n", 101) != 0; }
    std::string ask(const std::string& s) {
        say(s);
        static char buf[256];
        return gpib_read_string(buf, sizeof buf - 1, 101) ? buf : "";
    }
    // One acquisition sequence as doacquire makes it: started, its service
    // request waited for, its event read. True with 402.
    bool acquire() {
        say("acquire:stopa seq;state run;*opc");
        while ((gpib_board_status(-2) & GPIB_SRQ) == 0) plat::poll_pause();
        int16_t stb;
        gpib_serial_poll(101, &stb);
        ask("*ESR?");
        return ask("evmsg?").substr(0, 4) == "402,";
    }

    sim_test::TempDir tmp{false};  // on the disk: the saves are what is measured
    std::filesystem::path dir;
    sim::SignalNet net;
    sim::Station st;
    sim::Board* board = nullptr;
    std::unique_ptr<sim::Vdx540> dut;
};

}  // namespace mosk_bench
