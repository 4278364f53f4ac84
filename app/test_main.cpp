// The test program: wires the platform's backends, then runs the executive.
#include <cstdio>

#include "executive/os_main.h"
#include "platform/ports.h"
#include "sim/bench/bench.h"
#include "sim/station.h"

int main(int argc, char** argv) {
    // The simulated station builds its bench from the station's files and
    // the bench file, and its operator watches the keyboard.
    sim::install_station_bench();
    plat::set_sim_ports(&sim::make_station_ports);
    if (const std::string why = plat::ports_open(); !why.empty()) {
        // The simulated station says what kept it from being built.
        const std::string& cause = sim::station_build_error();
        std::fprintf(stderr, "test: %s\n", (cause.empty() ? why : cause).c_str());
        return 1;
    }
    return mosk_main(argc, argv);
}
