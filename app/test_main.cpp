// The test program: wires the platform's backends, then runs the executive.
#include <cstdio>

#include "executive/os_main.h"
#include "platform/ports.h"
#include "sim/bench/dut_interim.h"
#include "sim/station.h"

int main(int argc, char** argv) {
    // INTERIM: the DUT alone, until the bench builder lands.
    sim::set_bench_builder(&sim::build_dut_only_bench);
    plat::set_sim_ports(&sim::make_station_ports);
    if (const std::string why = plat::ports_open(); !why.empty()) {
        // The simulated station says what kept it from being built.
        const std::string& cause = sim::station_build_error();
        std::fprintf(stderr, "test: %s\n", (cause.empty() ? why : cause).c_str());
        return 1;
    }
    return mosk_main(argc, argv);
}
