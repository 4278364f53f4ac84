// cvr_calibration: the gains of the DUT's calibrated voltage reference, on
// its ranges X100, X10 and X1. A supply voltage +V and then -V is applied to
// one channel and the trace level each gives is noted; the channel is then
// switched to the reference, whose DAC is searched until the reference gives
// the same level. The two DAC values give the range's gain whatever the
// channel's own gain and offset. Default gains are written first, so that a
// calibration that fails leaves nominal values; the measured gains are
// written only when every step passed, and read back.
#include <cmath>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "procedures/cvr_cal.h"
#include "procedures/frame.h"
#include "procedures/proc_util.h"
#include "procedures/procedures.h"
#include "testlib/cal_const.h"
#include "testlib/cal_status.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"
#include "testlib/tmode.h"

namespace {

constexpr const char* kName = "setcvrdactomatch";
// 16-bit levels of one division.
constexpr double kDivision = 6400;
// Ranges: 1 X100, 2 X10, 3 X1; index 0 unused.
constexpr int kRanges = 4;
constexpr double kMultiplier[kRanges] = {0, 100, 10, 1};

// What one run keeps: the control data and, per range, the DAC values found
// at +V and -V and the gain measured. Nothing of a run survives into the next.
struct Run {
    ProcFrame f;
    int16_t mode = ACQ_HIRES;
    int dac_number = 12;
    float cvr_voltage = 0.4f;
    int channel = 1;
    int32_t clip = 32000;
    int32_t gain_addr = 0;
    bool manual = false;
    Lines failwarn, pssetup, pssetup2;
    int range = 0;
    double dac_plus[kRanges] = {};
    double dac_minus[kRanges] = {};
    float gain[kRanges] = {};
};

Lines lines_of(TextList t) {
    Lines out;
    for (int i = 0; t && t[i]; ++i) out.emplace_back(t[i]);
    return out;
}

int16_t read_lines(const char* name, Lines* out) {
    TextList t = nullptr;
    if (CntlMText(name, &t, SCOPE_TEST) < 0) return -1;
    *out = lines_of(t);
    return 0;
}

int16_t trace_level(const Run& run, double* level) { return acquire_avg_level(level, 1, 255, run.mode); }

// The range a step's name marks ("X100" before "X10" before "X1 "), or 0.
int range_of(const std::string& name) {
    if (name.find("X100") != std::string::npos) return 1;
    if (name.find("X10") != std::string::npos) return 2;
    if (name.find("X1 ") != std::string::npos) return 3;
    return 0;
}

// With a supply the operator sets by hand: the DUT's own mean says whether
// the voltage is there; a wrong one is pointed out twice, then the
// calibration goes on with what is applied.
int16_t manual_check(Run& run, double x) {
    const std::string source = strf("CH%d", run.channel);
    auto mean = [&](double* v) -> int16_t {
        if (dut_cmd("ACQUIRE:STATE RUN") != 0) return -1;
        sleep_secs(2);
        return read_dut_immed("MEAN", v, source.c_str(), "MINMAX") != 0 ? -1 : 0;
    };
    auto in_band = [&](double v) { return v >= x - 0.2 * std::fabs(x) && v <= x + 0.2 * std::fabs(x); };
    double v = 0;
    if (mean(&v) != 0) return -1;
    if (!in_band(v)) {
        show_warning(run.pssetup);
        if (route_cmd("RESET NO_COMMAND") != 0) return -1;
        if (route_cmd(strf("CLOSE PS_OUT:CH%d", run.channel)) != 0) return -1;
        if (ps_cmd(strf("VOLTS %.6lf", x)) != 0) return -1;
        if (mean(&v) != 0) return -1;
        if (!in_band(v)) show_warning(run.pssetup2);
    }
    show_message("PERFORMING VOLTAGE REFERENCE CALIBRATION");
    return 0;
}

// Applies x from the supply with the channel's offset at x, brings the trace
// back from the rails if it is there, and takes the level it settles at.
int16_t target_level(Run& run, double x, double vdiv, double* target) {
    const int ch = run.channel;
    if (run.manual) beep();
    if (ps_cmd(strf("VOLTS %.6lf", x)) != 0) return -1;
    if (dut_cmd(strf("CH%d:OFFSET %.3lf", ch, x)) != 0) return -1;
    if (run.manual && manual_check(run, x) != 0) return -1;
    double level = 0;
    if (trace_level(run, &level) != 0) return -1;
    // The trace sits within one division of a rail: move it by 4, 8, 12, 16
    // divisions towards the centre.
    for (int k = 1; k <= 4 && std::fabs(std::trunc(level)) >= run.clip - kDivision; ++k) {
        const double sign = level / std::fabs(std::trunc(level));
        if (dut_cmd(strf("CH%d:OFFSET %.4le", ch, sign * 4 * k * vdiv + x)) != 0) return -1;
        if (trace_level(run, &level) != 0) return -1;
    }
    double volts = level;
    if (raw_to_volts(&volts) != 0) return -1;
    if (dut_cmd(strf("CH%d:OFFSET %.4lf", ch, volts)) != 0) return -1;
    if (trace_level(run, target) != 0) return -1;
    if (*target > kDivision || *target < -kDivision) {
        test_error(g_test_name, "DC VOLTAGE FAILURE IN CVR CAL");
        return -1;
    }
    return 0;
}

// setcvrdactomatch: the reference on the channel, its DAC searched for the
// target level.
int16_t setcvrdactomatch(Run& run, double target, int32_t start, int32_t step, double* dac) {
    if (dut_cmd("CALIBRATE CVRSETUP") != 0) return -1;
    if (dut_cmd(strf("CALIBRATE:REFSELECT %d", run.range)) != 0) return -1;
    CvrSearch s;
    s.target = target;
    s.start = start;
    s.step = step;
    s.clip = run.clip;
    s.set_dac = [&](int32_t a) { return setdac(run.dac_number, a); };
    s.level = [&](double* l) { return trace_level(run, l); };
    const char* why = nullptr;
    if (cvr_dac_match(s, dac, &why) != 0) {
        if (why) test_error(kName, why);
        return -1;
    }
    return dut_cmd(strf("CH%d:COUPLING DC", run.channel));
}

// The gain of the current range at +/-v_applied on vdiv volts per division.
int16_t measure_gain(Run& run, float v_applied, double vdiv, int32_t start_low, int32_t start_high, float* gain) {
    const double e = kMultiplier[run.range];
    const int32_t step = static_cast<int32_t>(std::trunc(e * vdiv * 8192 / run.cvr_voltage));
    double target = 0, plus = 0, minus = 0;
    if (target_level(run, v_applied, vdiv, &target) != 0) return -1;
    if (setcvrdactomatch(run, target, start_high, step, &plus) != 0) return -1;
    if (target_level(run, -v_applied, vdiv, &target) != 0) return -1;
    if (setcvrdactomatch(run, target, start_low, step, &minus) != 0) return -1;
    run.dac_plus[run.range] = plus;
    run.dac_minus[run.range] = minus;
    *gain = static_cast<float>(v_applied * 4096 / ((plus - minus) * run.cvr_voltage));
    return 0;
}

int16_t step_body(Run& run, const std::string& section) {
    ProcFrame& f = run.f;
    run.range = range_of(f.step.step_name ? f.step.step_name : "");
    if (run.range == 0) {
        test_error(g_test_name, "NO X1,X10,X100 IN CONTROL FILE");
        return -1;
    }
    if (section.find("DAC") != std::string::npos) {
        // A DAC section reports what the gain sections found: D+ for a step
        // whose low limit is above 0, else D-.
        derive_limits(&f.step);
        f.r->value = f.step.absolute[0] > 0 ? run.dac_plus[run.range] : run.dac_minus[run.range];
        return 0;
    }
    const int ch = run.channel;
    if (!run.manual && ps_cmd("RESET") != 0) return -1;
    double start_low = 0, start_high = 0, volts = 0, vdiv = 0;
    if (cntl_number("DAC_START_LOW", SCOPE_STEP, &start_low) != 0) return -1;
    if (cntl_number("DAC_START_HIGH", SCOPE_STEP, &start_high) != 0) return -1;
    if (cntl_number("DAC_VOLT_RANGE", SCOPE_STEP, &volts) != 0) return -1;
    if (cntl_number("VOLTSPERDIV", SCOPE_STEP, &vdiv) != 0) return -1;
    if (dut_cmd(strf("CH%d:VOLTS %.3lf", ch, vdiv)) != 0) return -1;
    if (dut_cmd(strf("CH%d:NOISYGAIN ON", ch)) != 0) return -1;
    float gain = 0;
    const int16_t rc = measure_gain(run, static_cast<float>(volts), vdiv, static_cast<int32_t>(start_low),
                                    static_cast<int32_t>(start_high), &gain);
    // The dither goes off again whatever the measurement did.
    if (dut_cmd(strf("CH%d:NOISYGAIN OFF", ch)) != 0 || rc != 0) return -1;
    run.gain[run.range] = gain;
    f.r->value = gain * kMultiplier[run.range];
    return 0;
}

int16_t cvr_section(Run& run, const std::string& section) {
    const int ch = run.channel;
    if (run.manual) beep();
    if (ps_cmd("RESET") != 0) return -1;
    if (route_cmd(strf("CLOSE PS_OUT:CH%d", ch)) != 0) return -1;
    if (dut_cmd(":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF") != 0) return -1;
    if (dut_cmd(strf(":SELECT:CH%d ON", ch)) != 0) return -1;
    if (dut_cmd(strf(":DATA:SOURCE CH%d", ch)) != 0) return -1;
    if (dut_cmd(strf(":CH%d:BANDWIDTH TWENTY", ch)) != 0) return -1;
    if (dut_cmd(strf(":CH%d:IMPEDANCE MEG;COUPLING DC", ch)) != 0) return -1;
    StepJudged warn;
    if (run.manual) {
        warn = [&](const std::string& description, char verdict) {
            if (verdict != 'F') return;
            Lines box{"CAL FAILED -> " + description};
            box.insert(box.end(), run.failwarn.begin(), run.failwarn.end());
            show_warning(box);
        };
    }
    if (run_section(run.f, section, true, [&] { return step_body(run, section); }, warn) != 0) return -1;
    return dut_cmd(strf("CH%d:NOISYGAIN OFF", ch));
}

// Writes the three gains (X100, X10, X1 at offsets 1, 2, 3) and reads them
// back: a protected NV RAM takes the writes without a word.
int16_t store_gains(const Run& run) {
    const float* gain = run.gain;
    for (int r = 1; r <= 3; ++r)
        if (float_const_write(run.gain_addr, r, gain[r]) != 0) return -1;
    for (int r = 1; r <= 3; ++r) {
        double stored = 0;
        if (float_const_read(run.gain_addr, r, &stored) != 0) return -1;
        // The constant travels with six significant digits.
        if (!(std::fabs(stored - gain[r]) <= 1e-5 * std::fabs(gain[r]) + 1e-9)) {
            test_error(g_test_name, "CVR GAINS NOT STORED IN THE DUT, CHECK THE NV RAM SWITCH");
            return -1;
        }
    }
    return 0;
}

}  // namespace

int16_t cvr_dac_match(const CvrSearch& s, double* dac, const char** why) {
    *why = nullptr;
    const double t = s.target;
    int32_t a = s.start;
    double m = 0, m2 = 0;
    if (s.set_dac(a) != 0 || s.level(&m) != 0) return -1;
    int32_t d = t < m ? -1 : 1;
    a += d * s.step;
    // Out of the clip region, in the direction the first reading gave.
    for (int tries = 1; std::fabs(m) >= s.clip; ++tries) {
        if (tries == 10) {
            *why = "UNABLE TO GET DAC LEVEL IN RANGE";
            return -1;
        }
        if (s.set_dac(a) != 0 || s.level(&m) != 0) return -1;
        a += d * s.step;
    }
    if (s.set_dac(a) != 0 || s.level(&m2) != 0) return -1;
    d = t < m2 ? -1 : 1;
    if (std::fabs(m2) >= s.clip) {
        *why = "CVR DAC OVERRANGED";
        return -1;
    }
    // Levels per DAC count, from two readings one step apart.
    const double sensitivity = (m - m2) / s.step;
    if (sensitivity == 0) {
        *why = "CVR DAC SENSITIVITY FAILED";
        return -1;
    }
    int j = 0;
    while (std::fabs((t - m2) / sensitivity) > 3.0 && j < 5) {
        a += static_cast<int32_t>(std::trunc(std::fabs((t - m2) / sensitivity))) * d;
        if (s.set_dac(a) != 0 || s.level(&m2) != 0) return -1;
        d = t < m2 ? -1 : 1;
        ++j;
    }
    if (j == 5) {
        *why = "CVR DAC MATCH FAILED";
        return -1;
    }
    // Five counts at a time until the level has crossed the target.
    int k = 0;
    do {
        a += 5 * d;
        if (s.set_dac(a) != 0 || s.level(&m) != 0) return -1;
        ++k;
    } while ((d < 0 ? t <= m : t >= m) && k < 5);
    if (k == 5) {
        *why = "CVR DAC MATCH FAILED";
        return -1;
    }
    // Between the last coarse point (a - 5dk, m2) and the last fine one (a, m).
    *dac = a - (t - m) / (m2 - m) * 5 * d * k;
    return 0;
}

int16_t cvr_calibration() {
    Run run;
    ProcFrame& f = run.f;
    if (frame_begin(f, "$Revision: 1.8 $", 4, 2, CMP_RANGE) != 0) return -1;
    // The status is a constant too, and a cold start before this test has
    // locked the constants again: the password goes first.
    if (dut_cmd(cal_password_command()) != 0) return -1;
    if (calteststatus(g_test_name.c_str(), kCalStarted) != 0) return -1;
    std::string acqmode;
    if (cntl_string("ACQMODE", SCOPE_TEST, &acqmode) != 0) return -1;
    if (acqmode == "SAMPLE") {
        run.mode = ACQ_SAMPLE;
    } else if (acqmode == "HI_RES") {
        run.mode = ACQ_HIRES;
    } else {
        post_error("TEST ERROR->cvr_cal UNKNOWN ACQMODE STRING.");
        return -1;
    }
    if (send_dut_list("MF_SET", SCOPE_TEST) != 0) return -1;
    if (dut_cmd("TRIGGER:MAIN:EDGE:SOURCE LINE") != 0) return -1;
    run.manual = g_tmode.manual_gen;
    if (run.manual) {
        if (read_lines("FAILWARN", &run.failwarn) != 0) return -1;
        if (read_lines("PSSETUP", &run.pssetup) != 0) return -1;
        if (read_lines("PSSETUP2", &run.pssetup2) != 0) return -1;
    }
    double dac_number = 0, cvr_voltage = 0, channel = 0, clip = 0, default_gain = 0, addr = 0, status = 0;
    if (cntl_number("DAC_NUMBER", SCOPE_TEST, &dac_number) != 0) return -1;
    if (cntl_number("CVR_VOLTAGE", SCOPE_TEST, &cvr_voltage) != 0) return -1;
    if (cntl_number("CHANNEL", SCOPE_TEST, &channel) != 0) return -1;
    if (cntl_number("CLIP_LEVEL", SCOPE_TEST, &clip) != 0) return -1;
    if (cntl_number("DEFAULT_CVR_GAIN", SCOPE_TEST, &default_gain) != 0) return -1;
    if (cntl_number("CVR_CAL_ADDR", SCOPE_TEST, &addr) != 0) return -1;
    if (cntl_number("CVR_CAL_STATUS", SCOPE_TEST, &status) != 0) return -1;
    run.dac_number = static_cast<int>(dac_number);
    run.cvr_voltage = static_cast<float>(cvr_voltage);
    run.channel = static_cast<int>(channel);
    run.clip = static_cast<int32_t>(clip);
    run.gain_addr = static_cast<int32_t>(addr);
    if (dut_cmd(cal_password_command()) != 0) return -1;
    const float defaults[kRanges] = {0, static_cast<float>(default_gain / 100), static_cast<float>(default_gain / 10),
                                     static_cast<float>(default_gain)};
    // X1, X10, X100.
    for (int r = 3; r >= 1; --r)
        if (float_const_write(run.gain_addr, r, defaults[r]) != 0) return -1;
    if (route_cmd("RESET") != 0) return -1;
    if (run.manual && caldutsigpath() != 0) return -1;
    for (const std::string& section : f.sections)
        if (cvr_section(run, section) != 0) return -1;

    if (run.gain[1] == 0 || run.gain[2] == 0 || run.gain[3] == 0) {
        test_error(g_test_name, "CVR CAL HAS FAILED TO COMPLETE");
        return -1;
    }
    if (frame_end(f) != 0) {
        calteststatus(g_test_name.c_str(), kCalTestFailed);
        route_cmd("RESET");
        return -1;
    }
    if (store_gains(run) != 0) {
        calteststatus(g_test_name.c_str(), kCalTestFailed);
        route_cmd("RESET");
        return -1;
    }
    if (route_cmd("RESET") != 0) return -1;
    return calteststatus(g_test_name.c_str(), kCalTestPassed) != 0 ? -1 : 0;
}
