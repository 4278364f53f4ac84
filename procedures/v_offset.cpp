// offset_accuracy: the accuracy of each channel's offset control. The mean
// is read with offset 0; then the supply applies the step's offset voltage
// while the channel's offset is set to the same value, and the mean should
// move by exactly that much. The residual, in the step's unit, is the value.
#include <cmath>
#include <cstdint>
#include <string>

#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "procedures/frame.h"
#include "procedures/proc_util.h"
#include "procedures/procedures.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"

namespace {

// A residual beyond this many volts is no reading of the channel.
constexpr double kResidualBound = 200;

int16_t begin_channel(int ch) {
    if (ps_cmd("RESET") != 0) return -1;
    if (route_cmd(strf("CLOSE PS_OUT:CH%d", ch)) != 0) return -1;
    if (channel_alone(ch) != 0) return -1;
    return dut_cmd(strf(":CH%d:IMPEDANCE MEG;COUPLING DC", ch));
}

int16_t measure(ProcFrame& f, int ch) {
    if (ps_cmd("RESET") != 0) return -1;
    double vdiv = 0, offset = 0;
    if (cntl_number("VOLTSPERDIV", SCOPE_STEP, &vdiv) != 0) return -1;
    if (cntl_number("OFFSET", SCOPE_STEP, &offset) != 0) return -1;
    if (dut_cmd(strf("CH%d:VOLTS %.3lf", ch, vdiv)) != 0) return -1;
    if (dut_cmd(strf("CH%d:OFFSET 0", ch)) != 0) return -1;
    double m0 = 0, v = 0;
    if (doacquire(20) != 0 || immedmeasure(&m0, ch, 5, 1) != 0) return -1;
    if (ps_cmd(strf("VOLTS %le", offset)) != 0) return -1;
    if (dut_cmd(strf("CH%d:OFFSET %le", ch, offset)) != 0) return -1;
    if (doacquire(20) != 0 || immedmeasure(&v, ch, 5, 1) != 0) return -1;
    double r = v - m0 - offset;
    if (!(std::fabs(r) <= kResidualBound)) {
        test_error(g_test_name, "MEAN MEASUREMENT FAILED");
        return -1;
    }
    if (scale_to_units(&r, f.step.units ? f.step.units : "") != 0) return -1;
    f.r->value = r;
    return 0;
}

}  // namespace

int16_t offset_accuracy() {
    ProcFrame f;
    if (frame_begin(f, "$Revision: 1.10 $", 3, 2, CMP_RANGE) != 0) return -1;
    if (send_dut_list("MF_SET", SCOPE_TEST) != 0) return -1;
    double offset = 0;
    if (cntl_number("SEC_STEP_OFFSET", SCOPE_TEST, &offset) != 0) return -1;
    for (const std::string& section : f.sections) {
        if (run_channel_section(f, section, static_cast<int16_t>(offset), true, begin_channel,
                                [&](int ch) { return measure(f, ch); }) != 0)
            return -1;
    }
    return frame_end(f);
}
