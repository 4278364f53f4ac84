// dc_gains: the DC gain accuracy of each channel at the volts per division
// its steps name. Two voltages symmetric about the screen centre are applied
// from the supply and the DUT's mean trace level read at each; the step's
// value is how far the measured difference departs from the applied one, in
// percent. In 1 Mohm the applied voltages are the supply's settings; in
// 50 ohm (a section whose name holds "50") the supply drives a current into
// the termination and the multimeter across the input reads what arrives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config.h"
#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "instruments/classes.h"
#include "procedures/frame.h"
#include "procedures/proc_util.h"
#include "procedures/procedures.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"

namespace {

enum Impedance { kMeg = 0, kFifty = 1 };

struct Run {
    ProcFrame f;
    int acq_delay = 0;
    int16_t step_offset = 0;
    double dc_range = 0;
    Impedance mode = kMeg;
    bool external_trigger = false;  // the HP meters read on an external trigger
    int16_t dm_unit = 1;
    int routed = 0;  // the channel the supply was routed to last, 0: none
};

// The station's multimeter: the first inventory entry of class Dm.
const InstrEntry* find_multimeter() {
    for (InstrEntry* e = inventory(); e; e = e->next)
        if (std::string_view(InstrEntry::text(e->name)).substr(0, 2) == "Dm") return e;
    return nullptr;
}

int16_t dm(Run& run, const char* command, double* reading = nullptr) {
    double scratch = 0;
    return Dm(command, reading ? reading : &scratch, run.dm_unit) != 0 ? -1 : 0;
}

// Applies x to channel ch: the supply's voltage into 1 Mohm, or its current
// into 50 ohm read back by the multimeter at the input. *applied is what
// the input got.
int16_t apply(Run& run, int ch, double x, double* applied) {
    if (run.mode == kMeg) {
        if (ps_cmd(strf("VOLTS %.4le", x)) != 0) return -1;
        *applied = x;
        wait_ms(55);
        return 0;
    }
    if (ps_cmd("reset") != 0) return -1;
    if (route_cmd(strf("CLOSE PS_OUT:CH%d_WDM", ch)) != 0) return -1;
    wait_ms(55);
    if (dm(run, "MODE DCV;RANGE AUTO DCV") != 0) return -1;
    if (ps_cmd(strf("AMP %.6lf", x / 50)) != 0) return -1;
    wait_ms(55);
    if (dm(run, "MODE DCV;RANGE AUTO DCV") != 0) return -1;
    if (run.external_trigger && dm(run, "TRIG EXT") != 0) return -1;
    if (dm(run, "SEND 3", applied) != 0) return -1;
    return route_cmd("OPEN PS_OUT:DMM_IN");
}

// The mean of n acquisitions' MEAN measurements of channel ch.
int16_t mean_of(int ch, int n, double* mean) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        if (doacquire(30) != 0) return -1;
        if (immedmeasure(&v, ch, 5, 1) != 0) return -1;
        sum += v;
    }
    *mean = sum / n;
    return 0;
}

int16_t measure(Run& run, int ch) {
    if (ps_cmd("RESET") != 0) return -1;
    TextList vars = nullptr;
    int n = 0;
    if (step_vars("BAD VALUE IN CONTROL TEXT 'VARS'", &vars, &n) != 0) return -1;
    const double v = std::atof(vars[0]);
    const double p = std::atof(vars[1]);
    const double o = std::atof(vars[2]);
    if (dut_cmd(strf("CH%d:VOLTS %.3lf", ch, v)) != 0) return -1;
    if (dut_cmd(strf("CH%d:OFFSET %.le", ch, o)) != 0) return -1;
    if (dut_cmd(strf("CH%d:POSITION %.3le", ch, p)) != 0) return -1;
    // The voltage at the screen centre, and the span to apply about it.
    const double centre = o - v * p;
    const double span = v * run.dc_range;
    double a1 = 0, a2 = 0, m1 = 0, m2 = 0;
    if (apply(run, ch, centre + span / 2, &a1) != 0) return -1;
    sleep_secs(run.acq_delay);
    if (mean_of(ch, n, &m1) != 0) return -1;
    if (apply(run, ch, centre - span / 2, &a2) != 0) return -1;
    sleep_secs(1);
    if (mean_of(ch, n, &m2) != 0) return -1;
    const double d = a1 - a2;
    if (d == 0) {
        test_error(g_test_name, "DMM READ ZERO VOLTS AT DUT INPUT");
        return -1;
    }
    run.f.r->value = ((m1 - m2) - d) / d * 100;
    return 0;
}

int16_t begin_channel(Run& run, const std::string& section, int ch) {
    run.mode = section.find("50") != std::string::npos ? kFifty : kMeg;
    if (ps_cmd("RESET") != 0) return -1;
    // The supply leaves the channel before: a 50 ohm input still on it
    // would take its share of the current, and this channel would see a
    // fraction of the span it is judged at.
    if (run.routed != 0 && run.routed != ch && route_cmd(strf("OPEN PS_OUT:CH%d", run.routed)) != 0) return -1;
    if (route_cmd(strf("CLOSE CH%d:PS_OUT", ch)) != 0) return -1;
    run.routed = ch;
    if (dut_cmd(strf(":CH%d:COUPLING DC", ch)) != 0) return -1;
    if (dut_cmd(strf(run.mode == kMeg ? ":CH%d:IMPEDANCE MEG" : ":CH%d:IMPEDANCE FIFTY", ch)) != 0) return -1;
    return channel_alone(ch);
}

}  // namespace

int16_t dc_gains() {
    Run run;
    ProcFrame& f = run.f;
    if (frame_begin(f, "$Revision: 1.23 $", 3, 2, CMP_RANGE) != 0) return -1;
    if (const InstrEntry* meter = find_multimeter()) {
        run.dm_unit = meter->unit;
        // The model's driver is named after it: "hp3456a".
        if (std::string_view(InstrEntry::text(meter->driver)).find("hp") != std::string_view::npos) {
            run.external_trigger = true;
            if (dm(run, "AUTOZERO ON") != 0) return -1;
        }
    }
    if (send_dut_list("DUT_SET", SCOPE_TEST) != 0) return -1;
    if (dut_cmd("TRIGGER:MAIN:EDGE:SOURCE LINE") != 0) return -1;
    double delay = 0, offset = 0;
    if (cntl_number("ACQ_DELAY", SCOPE_TEST, &delay) != 0) return -1;
    if (cntl_number("SEC_STEP_OFFSET", SCOPE_TEST, &offset) != 0) return -1;
    run.acq_delay = static_cast<int>(std::trunc(delay));
    run.step_offset = static_cast<int16_t>(offset);

    for (const std::string& section : f.sections) {
        auto begin_section = [&]() -> int16_t {
            std::string timeperdiv;
            if (cntl_string("TIMEPERDIV", SCOPE_SECTION, &timeperdiv) != 0) return -1;
            if (dut_cmd(timeperdiv) != 0) return -1;
            return cntl_number("DC_RANGE", SCOPE_SECTION, &run.dc_range);
        };
        if (run_channel_section(
                f, section, run.step_offset, true, [&](int ch) { return begin_channel(run, section, ch); },
                [&](int ch) { return measure(run, ch); }, begin_section) != 0)
            return -1;
    }
    return frame_end(f);
}
