// manual_gen_check: the manual-generator guidance at a real terminal, on the
// simulated station, as a procedure in manual-generator mode runs it.
//
//   manual_gen_check [MHz [channel]]        (default 100 MHz on CH1)
//
// It starts as test does (the same executive: the console, the run
// settings, help, the keyboard hook and its interrupt key, the operator
// name, the router file, the station number), reads TMODE as the unit's
// set-up does, and in place of the device-type menu runs one frequency
// step of the high-frequency calibration with manual generators: the
// reference step (the operator sets the generator's level and frequency
// against the DUT's readings) and the step's own frequency (frequency
// only). It then shows what the DUT reads and how the generator stands on
// the simulated bench. The interrupt key leaves a guidance the operator
// cannot satisfy, to the station's interrupt menu.
//
// The bench is the simulated station's (MOSKSIM/bench.toml): its [operator]
// behaviour "careful", "careless" or "idle" says how the simulated operator
// sets the generator's dials. Built with the tests; not installed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "gpib/dutio.h"
#include "platform/ports.h"
#include "procedures/manual_gen.h"
#include "sim/bench/bench.h"
#include "sim/instruments/manual_sine.h"
#include "sim/station.h"
#include "testlib/dut_helpers.h"
#include "testlib/tmode.h"

namespace {

double g_frequency = 100e6;  // the step's frequency
int g_channel = 1;

std::string fmt(const char* format, double a, double b = 0) {
    char buf[120];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// What the DUT reads of the measured channel now: frequency (Hz) and
// amplitude (divisions at the channel's scale, volts per division).
int16_t dut_reading(double* hz, double* divisions, double* vpd) {
    double rms = 0;
    if (read_dut_num("CH" + std::to_string(g_channel) + ":VOLTS?", vpd) != 0) return -1;
    if (doacquire(120) != 0) return -1;
    if (immedmeasure(hz, g_channel, 3, 0) != 0 || immedmeasure(&rms, g_channel, 4, 0) != 0) return -1;
    *divisions = *vpd > 0 ? rms * 2.828 / *vpd : 0;
    return 0;
}

// In place of the device-type menu: the step, its outcome, the end.
int manual_generator_step() {
    // The unit's set-up reads the test mode.
    read_tmode();
    g_run.event_query = "evmsg?";
    if (!g_tmode.manual_gen) {
        show_warning(Lines{"TMODE HAS NO M: THE STATION SETS ITS PROGRAMMABLE GENERATOR",
                           "NO MANUAL GENERATOR TO GUIDE"});
        terminate(END_PASS);
    }
    // The channel as the calibration sets it up: 6 divisions of 100 mV.
    const std::string ch = "CH" + std::to_string(g_channel);
    if (DutWrite(":SELECT:" + ch + " ON;:" + ch + ":VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:EDGE:SOURCE " +
                 ch) < 0)
        return -1;
    channel_path_reset();
    // The reference step: level and frequency.
    if (hf_manual_generator("FREQ 1.000750e+07; ATTEN 2; VPP 0.600000; OUT ON", 0, g_frequency, g_channel) != 0)
        return -1;
    // The step's frequency, 0.075 % above the nominal: frequency only.
    char command[64];
    std::snprintf(command, sizeof command, "FREQ %e", g_frequency * 1.00075);
    if (hf_manual_generator(command, 1, g_frequency, g_channel) != 0) return -1;

    double hz = 0, divisions = 0, vpd = 0;
    if (dut_reading(&hz, &divisions, &vpd) != 0) return -1;
    const int gen = manual_generator_for(g_frequency) + 2;
    Lines outcome{"DUT CH" + std::to_string(g_channel) + fmt(" READS %.3f MHz", hz / 1e6),
                  fmt("AND %.2f DIVISIONS OF %.0f mV", divisions, vpd * 1000)};
    sim::ManualSineState s;
    sim::Bench* bench = sim::station_bench();
    sim::Twin* twin = bench ? bench->instrument("Sg", gen) : nullptr;
    if (twin && sim::manual_sine_state(*twin, &s))
        outcome.push_back(fmt("ON THE BENCH: %.3f MHz, %.3f V p-p", s.out_hz / 1e6, s.out_vpp));
    show_title("SG25" + std::to_string(gen) + " SET BY THE OPERATOR");
    show_message(outcome);
    select_inline("Manual generator check done", Items{"PRESS RETURN TO END"}, 0);
    terminate(END_PASS);
}

int no_clock_check() { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_frequency = std::strtod(argv[1], nullptr) * 1e6;
    if (argc > 2) g_channel = std::atoi(argv[2]);
    if (!(g_frequency > 0) || g_channel < 1 || g_channel > 4) {
        std::fprintf(stderr, "usage: manual_gen_check [MHz [channel 1-4]]\n");
        return 2;
    }
    sim::install_station_bench();
    plat::set_sim_ports(&sim::make_station_ports);
    if (const std::string why = plat::ports_open(); !why.empty()) {
        const std::string& cause = sim::station_build_error();
        std::fprintf(stderr, "manual_gen_check: %s\n", (cause.empty() ? why : cause).c_str());
        return 1;
    }
    // The station's executive; the step stands where the device type is
    // chosen, and the PC clock is not asked about.
    static ExecutiveRoutines routines = station_routines();
    routines.select_dut = manual_generator_step;
    routines.check_pc_clock = no_clock_check;
    set_executive_routines(&routines);
    return mosk_main(argc > 0 ? 1 : 0, argv);
}
