// Hewlett-Packard 3325A synthesizer/function generator.
//
// Its codes (HP 3325A operating manual): "FU0".."FU5" function (DC, sine,
// square, triangle, positive and negative ramp), "FR<f>HZ", "AM<v>VO"
// (volts peak to peak), "OF<v>VO" (offset), "RF1"/"RF2" (front or rear
// output: the front output that the station cables is on with RF1),
// sweeps "ST<f>HZ" start, "SP<f>HZ" stop, "TI<t>SE" time, "SM1"/"SM2"
// linear or log, "SC" continuous, "SS" single.
//
// Limits (HP 3325A data sheet): sine to 20.999999999 MHz, square to
// 10.999999999 MHz, triangle and ramps to 10.999999999 kHz, from 1 uHz;
// amplitude 1 mV to 10 V peak to peak into 50 ohms, offset +-5 V with
// |offset| + peak <= 5 V; DC +-5 V; sweep time 0.01 to 99.99 s.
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

constexpr const char* kModel = "HP 3325A";

constexpr Function kFunctions[] = {
    {"DC", "FU0", Wave::Dc, 0},
    {"SINE", "FU1", Wave::Sine, 20.999999999e6},
    {"SQUARE", "FU2", Wave::Square, 10.999999999e6},
    {"TRIANGLE", "FU3", Wave::Triangle, 10.999999999e3},
    {"PRAMP", "FU4", Wave::Ramp, 10.999999999e3},
    {"NRAMP", "FU5", Wave::Ramp, 10.999999999e3},
};
constexpr KeywordRow kOut[] = {{"ON", "RF1"}, {"OFF", "RF2"}};
constexpr KeywordRow kSweep[] = {{"LINEAR", "SM1"}, {"LOG", "SM2"}, {"CONT", "SC"}, {"SINGLE", "SS"}};

constexpr double kMinHz = 1e-6;
constexpr double kMinSweep = 0.01, kMaxSweep = 99.99;
constexpr fgdrv::Limits kLimits{0.001, 10.0, 5.0, 5.0, 0, 0, 0, 0, 0};

struct State {
    const Function* function = &kFunctions[1];
    double hz = 1000;
    fgdrv::Output out{Wave::Sine, 0.001, 0};
};

// Each generator's setting as the driver last made it, by its bus address.
std::map<int16_t, State> g_units;
State& st() { return g_units[current_address()]; }

int16_t write(const char* format, double v) { return fgdrv::write_value(format, v); }

int16_t func(const Words& w) {
    if (!w[1]) return err_no_argument("FG FUNC");
    for (const Function& f : kFunctions) {
        if (std::strcmp(w[1], f.name) != 0) continue;
        if (f.wave != Wave::Dc && st().hz > f.max_hz) return err_exceed_range(st().hz, "FREQ", "FG");
        st().function = &f;
        st().out.wave = f.wave;
        return instr_write(f.code);
    }
    return err_illegal_argument("FG FUNC", w[1]);
}

int16_t freq(const Words& w) {
    double hz = 0;
    if (fgdrv::fg_number(w, 1, &hz) != 0) return -1;
    const double top = st().function->wave == Wave::Dc ? kFunctions[1].max_hz : st().function->max_hz;
    if (!(hz >= kMinHz && hz <= top)) return err_exceed_range(hz, "FREQ", "FG");
    st().hz = hz;
    return write("FR%fHZ", hz);
}

int16_t amplitude(const Words& w) { return fgdrv::amplitude(w, st().out, kLimits, "AM%fVO"); }
int16_t offset(const Words& w) { return fgdrv::offset(w, st().out, kLimits, "OF%fVO"); }

int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "FG OUT"); }

// SWEEP LINEAR|LOG <start Hz> <stop Hz> <seconds>, or SWEEP CONT|SINGLE.
int16_t sweep(const Words& w) {
    if (!w[1]) return err_no_argument("FG SWEEP");
    const char* code = map_keyword(w[1], kSweep);
    if (!code) return err_illegal_argument("FG SWEEP", w[1]);
    if (std::strcmp(w[1], "LINEAR") == 0 || std::strcmp(w[1], "LOG") == 0) {
        if (st().function->wave != Wave::Sine && st().function->wave != Wave::Square)
            return err_text("DRIVER ERROR-> FG SWEEP NEEDS SINE OR SQUARE ON THE %s", kModel);
        double start = 0, stop = 0, t = 0;
        if (fgdrv::fg_number(w, 2, &start) != 0 || fgdrv::fg_number(w, 3, &stop) != 0 ||
            fgdrv::fg_number(w, 4, &t) != 0)
            return -1;
        for (double f : {start, stop})
            if (!(f >= kMinHz && f <= st().function->max_hz)) return err_exceed_range(f, "SWEEP", "FG");
        if (std::strcmp(w[1], "LOG") == 0 && !(start > 0 && stop > start))
            return err_illegal_argument("FG SWEEP LOG", w[2]);
        if (!(t >= kMinSweep && t <= kMaxSweep)) return err_exceed_range(t, "SWEEP TIME", "FG");
        if (write("ST%fHZ", start) != 0 || write("SP%fHZ", stop) != 0 || write("TI%fSE", t) != 0) return -1;
    }
    return instr_write(code);
}

int16_t reset(const Words&) {
    st() = State{};
    return instr_write("FU1,FR1000.000000HZ,AM0.001000VO,OF0.000000VO,RF1");
}

int16_t unsupported(const Words& w) { return fgdrv::not_on_model(w, kModel); }

constexpr CommandRow kTable[] = {
    {"DBM", amplitude},    {"DUTY", unsupported}, {"FREQ", freq},          {"FUNC", func},
    {"INVERT", unsupported}, {"MODE", unsupported}, {"MTRIG", unsupported}, {"NBURST", unsupported},
    {"OFFSET", offset},    {"OUT", out},          {"RESET", reset},        {"SWEEP", sweep},
    {"VPK", amplitude},    {"VPP", amplitude},    {"VRMS", amplitude},     {"WIDTH", unsupported},
    {"NATIVE", native_command},
};

}  // namespace

int16_t hp3325a(const char* command, double*) {
    trace_driver("hp3325a()");
    return run_driver(kModel, command, kTable);
}
