// Hewlett-Packard 8116A pulse/function generator. Every string ends with a
// carriage return and a line feed.
//
// Its codes (HP 8116A operating manual): "W0".."W4" waveform (DC, sine,
// triangle, square, pulse), "M1".."M8" mode (normal, triggered, gated,
// external width, internal and external sweep, internal and external
// burst), "FRQ <f> HZ", "AMP <v> V" (peak to peak), "OFS <v> V", "WID <t> S",
// "DTY <d> %", "BUR <n> #", "STA"/"STP <f> HZ" and "SWT <t> S" (sweep),
// "C1"/"C0" complement (inverted) output on/off, "D0"/"D1" output enabled,
// disabled; a manual trigger is the bus's group trigger.
//
// Limits (HP 8116A data sheet): 1 mHz to 50 MHz; 10 mV to 16 V peak to
// peak into 50 ohms, offset +-7.95 V with |offset| + peak <= 8 V; width
// 10 ns to 999 ms; duty cycle 10 to 90 %; bursts of 1 to 1999; sweep time
// 10 ms to 999 s, logarithmic.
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
#include "gpib/gpib.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

using fgdrv::Function;
using fgdrv::Wave;

constexpr const char* kModel = "HP 8116A";

constexpr Function kFunctions[] = {
    {"DC", "W0\r\n", Wave::Dc},         {"SINE", "W1\r\n", Wave::Sine},   {"TRIANGLE", "W2\r\n", Wave::Triangle},
    {"SQUARE", "W3\r\n", Wave::Square}, {"PULSE", "W4\r\n", Wave::Pulse},
};
constexpr KeywordRow kOnOff[] = {{"ON", "C1\r\n"}, {"OFF", "C0\r\n"}};
constexpr KeywordRow kOut[] = {{"ON", "D0\r\n"}, {"OFF", "D1\r\n"}};
constexpr KeywordRow kModes[] = {
    {"NORM", "M1\r\n"},   {"TRIG", "M2\r\n"},   {"GATE", "M3\r\n"},   {"EWIDTH", "M4\r\n"},
    {"ISWEEP", "M5\r\n"}, {"ESWEEP", "M6\r\n"}, {"IBURST", "M7\r\n"}, {"EBURST", "M8\r\n"},
};

constexpr double kMinHz = 1e-3, kMaxHz = 50e6;
constexpr double kMinSweep = 10e-3, kMaxSweep = 999;
constexpr fgdrv::Limits kLimits{0.01, 16, 8, 7.95, 10e-9, 999e-3, 10, 90, 1999};

// Each generator's output as the driver last set it, by its bus address.
std::map<int16_t, fgdrv::Output> g_units;
fgdrv::Output& st() {
    return g_units.try_emplace(current_address(), fgdrv::Output{Wave::Sine, 0.01, 0}).first->second;
}

int16_t write(const char* format, double v) { return fgdrv::write_value(format, v); }

int16_t func(const Words& w) {
    if (!w[1]) return err_no_argument("FG FUNC");
    for (const Function& f : kFunctions) {
        if (std::strcmp(w[1], f.name) != 0) continue;
        st().wave = f.wave;
        return instr_write(f.code);
    }
    return err_illegal_argument("FG FUNC", w[1]);
}

int16_t freq(const Words& w) {
    double hz = 0;
    if (fgdrv::fg_number(w, 1, &hz) != 0) return -1;
    if (!(hz >= kMinHz && hz <= kMaxHz)) return err_exceed_range(hz, "FREQ", "FG");
    return write("FRQ %.6E HZ\r\n", hz);
}

int16_t amplitude(const Words& w) { return fgdrv::amplitude(w, st(), kLimits, "AMP %.4E V\r\n"); }
int16_t offset(const Words& w) { return fgdrv::offset(w, st(), kLimits, "OFS %.4E V\r\n"); }
int16_t width(const Words& w) { return fgdrv::width(w, kLimits, "WID %.4E S\r\n"); }
int16_t duty(const Words& w) { return fgdrv::duty(w, kLimits, "DTY %.1f %%\r\n"); }
int16_t nburst(const Words& w) { return fgdrv::nburst(w, kLimits, "BUR %.0f #\r\n"); }

int16_t mode(const Words& w) { return drv::write_mapped(w, kModes, "FG MODE"); }
int16_t invert(const Words& w) { return drv::write_mapped(w, kOnOff, "FG INVERT"); }
int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "FG OUT"); }

// A manual trigger: the group trigger on the bus.
int16_t mtrig(const Words&) {
    if (gpib_trigger(current_address()) < 0) {
        instr_no_response();
        return -1;
    }
    return 0;
}

// SWEEP LOG <start Hz> <stop Hz> <seconds> sets the sweep up and starts
// the internal sweep; CONT is that mode again, SINGLE one external sweep.
int16_t sweep(const Words& w) {
    if (!w[1]) return err_no_argument("FG SWEEP");
    if (std::strcmp(w[1], "CONT") == 0) return instr_write("M5\r\n");
    if (std::strcmp(w[1], "SINGLE") == 0) return instr_write("M6\r\n");
    if (std::strcmp(w[1], "LINEAR") == 0)
        return err_text("DRIVER ERROR-> FG SWEEP LINEAR NOT SUPPORTED BY THE %s (LOG ONLY)", kModel);
    if (std::strcmp(w[1], "LOG") != 0) return err_illegal_argument("FG SWEEP", w[1]);
    double start = 0, stop = 0, t = 0;
    if (fgdrv::fg_number(w, 2, &start) != 0 || fgdrv::fg_number(w, 3, &stop) != 0 || fgdrv::fg_number(w, 4, &t) != 0)
        return -1;
    for (double f : {start, stop})
        if (!(f >= kMinHz && f <= kMaxHz)) return err_exceed_range(f, "SWEEP", "FG");
    if (!(stop > start)) return err_illegal_argument("FG SWEEP LOG", w[3]);
    if (!(t >= kMinSweep && t <= kMaxSweep)) return err_exceed_range(t, "SWEEP TIME", "FG");
    if (write("STA %.6E HZ\r\n", start) != 0 || write("STP %.6E HZ\r\n", stop) != 0 ||
        write("SWT %.4E S\r\n", t) != 0)
        return -1;
    return instr_write("M5\r\n");
}

int16_t reset(const Words&) {
    st() = fgdrv::Output{Wave::Sine, 0.01, 0};
    return instr_write("M1,W1,FRQ 1.000000E+03 HZ,AMP 1.0000E-02 V,OFS 0.0000E+00 V,C0,D1\r\n");
}

constexpr CommandRow kTable[] = {
    {"DBM", amplitude}, {"DUTY", duty},     {"FREQ", freq},     {"FUNC", func},   {"INVERT", invert},
    {"MODE", mode},     {"MTRIG", mtrig},   {"NBURST", nburst}, {"OFFSET", offset}, {"OUT", out},
    {"RESET", reset},   {"SWEEP", sweep},   {"VPK", amplitude}, {"VPP", amplitude}, {"VRMS", amplitude},
    {"WIDTH", width},   {"NATIVE", native_command},
};

}  // namespace

int16_t hp8116a(const char* command, double*) {
    trace_driver("hp8116a()");
    return run_driver(kModel, command, kTable);
}
