// KOV FG7210 function generator (the maker's own).
//
// Its language: "FUNC DC|SINE|SQUARE|TRIANGLE|RAMP+|RAMP-|PULSE", "FREQ %e"
// (Hz), "AMPL %e" (V peak to peak into 50 ohms), "OFFS %e", "DUTY %.1f" (%),
// "WIDTH %e" (s), "SLOPE POS|NEG" (the edge a trigger acts on), "MODE
// CONT|TRIG|GATE|BURST", "BURST %d", "TRIG" (a trigger now), "INV ON|OFF",
// "OUT ON|OFF", "SWP LIN|LOG,<start>,<stop>,<time>", "SWP CONT|SINGLE",
// "INIT". Status 97 or 98 after a string it refused; the driver polls it
// before every command text.
//
// Limits (the maker's data sheet): sine and square 1 mHz to 20 MHz,
// triangle and ramps to 1 MHz, pulses to 10 MHz; 10 mV to 10 V peak to
// peak, offset +-5 V with |offset| + peak <= 5 V; width 25 ns to 1 s; duty
// 5 to 95 %; bursts of 1 to 65535; sweep time 1 ms to 500 s.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "drivers/fg_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

using fgdrv::Function;
using fgdrv::Wave;

constexpr const char* kModel = "KOV FG7210";

constexpr Function kFunctions[] = {
    {"DC", "FUNC DC", Wave::Dc, 0},
    {"SINE", "FUNC SINE", Wave::Sine, 20e6},
    {"SQUARE", "FUNC SQUARE", Wave::Square, 20e6},
    {"TRIANGLE", "FUNC TRIANGLE", Wave::Triangle, 1e6},
    {"PRAMP", "FUNC RAMP+", Wave::Ramp, 1e6},
    {"NRAMP", "FUNC RAMP-", Wave::Ramp, 1e6},
    {"PULSE", "FUNC PULSE", Wave::Pulse, 10e6},
};
constexpr KeywordRow kSlope[] = {{"POS", "SLOPE POS"}, {"NEG", "SLOPE NEG"}};
constexpr KeywordRow kModes[] = {{"CONT", "MODE CONT"}, {"TRIG", "MODE TRIG"}, {"GATE", "MODE GATE"},
                                 {"BURST", "MODE BURST"}};
constexpr KeywordRow kInvert[] = {{"ON", "INV ON"}, {"OFF", "INV OFF"}};
constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

constexpr double kMinHz = 1e-3;
constexpr double kMinSweep = 1e-3, kMaxSweep = 500;
constexpr fgdrv::Limits kLimits{0.01, 10, 5, 5, 25e-9, 1, 5, 95, 65535};

struct State {
    const Function* function = &kFunctions[1];
    double hz = 1000;
    fgdrv::Output out{Wave::Sine, 0.01, 0};
};

// Each generator's setting as the driver last made it, by its bus address.
std::map<int16_t, State> g_units;
State& st() { return g_units[current_address()]; }

int16_t write(const char* format, double v) { return fgdrv::write_value(format, v); }

double top_hz() { return st().function->wave == Wave::Dc ? 20e6 : st().function->max_hz; }

int16_t set_frequency(double hz) {
    if (!(hz >= kMinHz && hz <= top_hz())) return err_exceed_range(hz, "FREQ", "FG");
    st().hz = hz;
    return write("FREQ %e", hz);
}

int16_t select(const Function& f) {
    if (f.wave != Wave::Dc && st().hz > f.max_hz) return err_exceed_range(st().hz, "FREQ", "FG");
    st().function = &f;
    st().out.wave = f.wave;
    return instr_write(f.code);
}

int16_t func(const Words& w) {
    if (!w[1]) return err_no_argument("FG FUNC");
    for (const Function& f : kFunctions)
        if (std::strcmp(w[1], f.name) == 0) return select(f);
    return err_illegal_argument("FG FUNC", w[1]);
}

// SINE, SQUARE, TRIANGLE [frequency]: the function, and its frequency when
// one is given.
int16_t shape(const Words& w) {
    for (const Function& f : kFunctions) {
        if (std::strcmp(w[0], f.name) != 0) continue;
        if (w[1]) {
            double hz = 0;
            if (fgdrv::fg_number(w, 1, &hz) != 0) return -1;
            if (!(hz >= kMinHz && hz <= f.max_hz)) return err_exceed_range(hz, "FREQ", "FG");
            st().hz = hz;
            if (select(f) != 0) return -1;
            return write("FREQ %e", hz);
        }
        return select(f);
    }
    return err_illegal_argument("FG FUNC", w[0]);
}

int16_t freq(const Words& w) {
    double hz = 0;
    if (fgdrv::fg_number(w, 1, &hz) != 0) return -1;
    return set_frequency(hz);
}

int16_t amplitude(const Words& w) { return fgdrv::amplitude(w, st().out, kLimits, "AMPL %e"); }
int16_t offset(const Words& w) { return fgdrv::offset(w, st().out, kLimits, "OFFS %e"); }
int16_t width(const Words& w) { return fgdrv::width(w, kLimits, "WIDTH %e"); }
int16_t duty(const Words& w) { return fgdrv::duty(w, kLimits, "DUTY %.1f"); }
int16_t nburst(const Words& w) { return fgdrv::nburst(w, kLimits, "BURST %.0f"); }

int16_t sweep(const Words& w) {
    if (!w[1]) return err_no_argument("FG SWEEP");
    if (std::strcmp(w[1], "CONT") == 0) return instr_write("SWP CONT");
    if (std::strcmp(w[1], "SINGLE") == 0) return instr_write("SWP SINGLE");
    const bool lin = std::strcmp(w[1], "LINEAR") == 0;
    if (!lin && std::strcmp(w[1], "LOG") != 0) return err_illegal_argument("FG SWEEP", w[1]);
    double start = 0, stop = 0, t = 0;
    if (fgdrv::fg_number(w, 2, &start) != 0 || fgdrv::fg_number(w, 3, &stop) != 0 || fgdrv::fg_number(w, 4, &t) != 0)
        return -1;
    for (double f : {start, stop})
        if (!(f >= kMinHz && f <= top_hz())) return err_exceed_range(f, "SWEEP", "FG");
    if (!(t >= kMinSweep && t <= kMaxSweep)) return err_exceed_range(t, "SWEEP TIME", "FG");
    char buf[96];
    std::snprintf(buf, sizeof buf, "SWP %s,%e,%e,%e", lin ? "LIN" : "LOG", start, stop, t);
    return instr_write(buf);
}

int16_t slope(const Words& w) { return drv::write_mapped(w, kSlope, "FG SLOPE"); }
int16_t mode(const Words& w) { return drv::write_mapped(w, kModes, "FG MODE"); }
int16_t invert(const Words& w) { return drv::write_mapped(w, kInvert, "FG INVERT"); }
int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "FG OUT"); }
int16_t mtrig(const Words&) { return instr_write("TRIG"); }

int16_t reset(const Words&) {
    st() = State{};
    return instr_write("INIT");
}

constexpr CommandRow kTable[] = {
    {"DBM", amplitude},   {"DUTY", duty},       {"FREQ", freq},       {"FUNC", func},     {"INVERT", invert},
    {"MODE", mode},       {"MTRIG", mtrig},     {"NBURST", nburst},   {"OFFSET", offset}, {"OUT", out},
    {"RESET", reset},     {"SWEEP", sweep},     {"VPK", amplitude},   {"VPP", amplitude}, {"VRMS", amplitude},
    {"WIDTH", width},     {"SLOPE", slope},     {"SINE", shape},      {"SQUARE", shape},  {"TRIANGLE", shape},
    {"NATIVE", native_command},
};

}  // namespace

int16_t fg7210(const char* command, double*) {
    trace_driver("fg7210()");
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == drv::KOV_COMMAND_ERROR || stb == drv::KOV_EXECUTION_ERROR) return err_internal("FG7210 FG");
    return run_driver(kModel, command, kTable);
}
