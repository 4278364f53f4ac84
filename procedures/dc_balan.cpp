// dc_balances: the DC balance ("BAL" sections: each channel's mean trace
// level with no input) and the shift ("SHIFT" sections: how far the mean
// moves between two set-ups) of the channels. All channels of a section are
// measured together when the first channel's step comes up; the values of
// the others are kept until their own steps do.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "procedures/frame.h"
#include "procedures/proc_util.h"
#include "procedures/procedures.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"
#include "testlib/testmalloc.h"

namespace {

enum Kind { kBalance, kShift };

// A value measured for a later channel's step.
struct Kept {
    int16_t step;  // the step's number in the control file
    int16_t channel;
    double value;  // in the step's unit
};

struct Run {
    ProcFrame f;
    Kind kind = kBalance;
    int16_t channels[4] = {};
    int16_t count = 0;
    std::vector<Kept> kept;  // newest last
};

// The set-up text with its first "CH?" made channel ch's; empty when it has none.
std::string for_channel(const std::string& setup, int ch) {
    const size_t at = setup.find("CH?");
    if (at == std::string::npos) return {};
    std::string s = setup;
    s[at + 2] = static_cast<char>('0' + ch);
    return s;
}

// Adds the mean (MINMAX) of every listed channel, over n acquisitions, to sums.
int16_t add_means(Run& run, int n, std::vector<double>& sums) {
    for (int i = 0; i < n; ++i) {
        if (doacquire(30) != 0) return -1;
        for (int16_t k = 0; k < run.count; ++k) {
            double v = 0;
            if (immedmeasure(&v, run.channels[k], 5, 0) != 0) return -1;
            sums[static_cast<size_t>(k)] += v;
        }
    }
    return 0;
}

// Sends a shift set-up to every listed channel.
int16_t send_setup(Run& run, const char* name) {
    std::string setup;
    if (cntl_string(name, SCOPE_STEP, &setup) != 0) return -1;
    for (int16_t k = 0; k < run.count; ++k) {
        const std::string s = for_channel(setup, run.channels[k]);
        if (!s.empty() && dut_cmd(s) != 0) return -1;
    }
    return 0;
}

// Measures every listed channel for the step; the first channel's value
// becomes the step's, the others are kept.
int16_t measure_all(Run& run) {
    ProcFrame& f = run.f;
    TextList vars = nullptr;
    int n = 0;
    if (step_vars("MISSING VALUE IN CONTROL TEXT 'VARS'", &vars, &n) != 0) return -1;
    const double vdiv = std::atof(vars[0]);
    const char* coupling = vars[1];
    const char* impedance = vars[2];
    const size_t count = static_cast<size_t>(run.count);
    std::vector<double> first(count, 0.0), second(count, 0.0);
    for (int16_t k = 0; k < run.count; ++k) {
        const int ch = run.channels[k];
        if (dut_cmd(strf("CH%d:VOLTS %le", ch, vdiv)) != 0) return -1;
        if (dut_cmd(strf(":CH%d:COUPLING %s", ch, coupling)) != 0) return -1;
        if (dut_cmd(strf(":CH%d:IMPEDANCE %s", ch, impedance)) != 0) return -1;
    }
    if (run.kind == kBalance) {
        if (add_means(run, n, first) != 0) return -1;
    } else {
        for (int16_t k = 0; k < run.count; ++k)
            if (dut_cmd(strf(":CH%d:BANDWIDTH TWENTY", run.channels[k])) != 0) return -1;
        if (send_setup(run, "SETUP1") != 0 || add_means(run, n, first) != 0) return -1;
        if (send_setup(run, "SETUP2") != 0 || add_means(run, n, second) != 0) return -1;
    }
    const char* units = f.step.units ? f.step.units : "";
    for (size_t k = 0; k < count; ++k) {
        double value = (first[k] - second[k]) / n;
        if (scale_to_units(&value, units) != 0) return -1;
        if (k == 0) f.r->value = value;
        else run.kept.push_back(Kept{f.file_step, run.channels[k], value});
    }
    return 0;
}

int16_t measure(Run& run, int ch) {
    if (ch == run.channels[0]) return measure_all(run);
    // The most recent value for this step and channel.
    for (auto it = run.kept.rbegin(); it != run.kept.rend(); ++it) {
        if (it->step == run.f.file_step && it->channel == ch) {
            run.f.r->value = it->value;
            return 0;
        }
    }
    test_error(g_test_name, "TEST STEP NOT FOUND IN LINK LIST");
    return -1;
}

int16_t dcbal_section(Run& run, const std::string& section, int16_t step_offset) {
    ProcFrame& f = run.f;
    if (!CntlFirstStep(section, &f.step)) return -1;
    std::string timeperdiv;
    if (cntl_string("TIMEPERDIV", SCOPE_SECTION, &timeperdiv) != 0) return -1;
    if (dut_cmd(timeperdiv) != 0) return -1;
    if (dut_cmd(":ZOOM:STATE ON") != 0) return -1;
    if (getchan(run.channels, &run.count, SCOPE_SECTION) != 0) return -1;
    if (dut_cmd("TRIGGER:MAIN:EDGE:SOURCE LINE") != 0) return -1;
    if (dut_cmd(":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF") != 0) return -1;
    for (int16_t k = 0; k < run.count; ++k) {
        const int ch = run.channels[k];
        if (dut_cmd(strf(":SELECT:CH%d ON", ch)) != 0) return -1;
        if (dut_cmd(":ZOOM:VERTICAL:SCALE 100") != 0) return -1;
        if (dut_cmd(strf(":CH%d:BANDWIDTH TWENTY", ch)) != 0) return -1;
    }
    // A name that holds neither word keeps the kind of the section before.
    if (section.find("BAL") != std::string::npos) run.kind = kBalance;
    else if (section.find("SHIFT") != std::string::npos) run.kind = kShift;
    for (int16_t k = 0; k < run.count; ++k) {
        const int ch = run.channels[k];
        if (k > 0 && !CntlFirstStep(section, &f.step)) return -1;
        if (walk_steps(f, ch, step_offset, true, [&] { return measure(run, ch); }) != 0) return -1;
    }
    return dut_cmd(":ZOOM:STATE OFF");
}

}  // namespace

int16_t dc_balances() {
    Run run;
    ProcFrame& f = run.f;
    if (frame_begin(f, "$Revision: 1.13 $", 3, 2, CMP_RANGE) != 0) return -1;
    if (route_cmd("RESET") != 0) return -1;
    if (send_dut_list("DUT_SET", SCOPE_TEST) != 0) return -1;
    double offset = 0;
    if (cntl_number("SEC_STEP_OFFSET", SCOPE_TEST, &offset) != 0) return -1;
    for (const std::string& section : f.sections)
        if (dcbal_section(run, section, static_cast<int16_t>(offset)) != 0) return -1;
    run.kept.clear();
    return frame_end(f);
}
