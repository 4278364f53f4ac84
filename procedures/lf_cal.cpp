// lf_cal: the low-frequency response of each channel. A square step from
// the pulse generator is acquired with 200 averages; the level just after
// the edge (the front corner) is compared with the flat top, and the
// channel's LF trim DAC is bisected until the two agree. The DAC value found
// is written as a word constant and logged; the front-corner error left is
// the step's value.
#include <cmath>
#include <cstdint>
#include <string>

#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "procedures/frame.h"
#include "procedures/lf_cal.h"
#include "procedures/proc_util.h"
#include "procedures/procedures.h"
#include "testlib/cal_const.h"
#include "testlib/cal_status.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"

namespace {

// 522 points of 16 bits: the 500 of the data range and the block header.
constexpr size_t kBufferBytes = 1044;

struct Windows {
    int fc_start = 0;
    int top_start = 0;
    int len = 0;
};

int16_t read_windows(Windows* w) {
    double fc = 0, top = 0, len = 0;
    if (cntl_number("FC_START", SCOPE_TEST, &fc) != 0) return -1;
    if (cntl_number("TOP_START", SCOPE_TEST, &top) != 0) return -1;
    if (cntl_number("LEN", SCOPE_TEST, &len) != 0) return -1;
    *w = Windows{static_cast<int16_t>(fc), static_cast<int16_t>(top), static_cast<int16_t>(len)};
    return 0;
}

// The section's router path ("NONE": none).
int16_t connect() {
    std::string connect;
    if (cntl_string("CONNECT", SCOPE_SECTION, &connect) != 0) return -1;
    return connect == "NONE" ? 0 : route_cmd(connect);
}

// Bisects the step's DAC between 1 and 4095 towards a front-corner error of
// 0, writes the value found and logs it.
int16_t dac_search(ProcFrame& f, const Windows& w) {
    double dac_number = 0, address = 0, offset = 0;
    if (cntl_number("DACNUMBER", SCOPE_STEP, &dac_number) != 0) return -1;
    if (cntl_number("ADDRESS", SCOPE_STEP, &address) != 0) return -1;
    if (cntl_number("OFFSET", SCOPE_STEP, &offset) != 0) return -1;
    if (send_dut_list("DUT_SETUP", SCOPE_STEP) != 0) return -1;
    const int dac = static_cast<int>(dac_number);
    const int32_t addr = static_cast<int32_t>(address);
    const int16_t off = static_cast<int16_t>(offset);
    int mid = 0;
    double m = 0;
    const int16_t rc = lf_bisect(
        [&](int value, double* error) -> int16_t {
            if (setdac(dac, value) != 0) return -1;
            return lf_front_corner(w.fc_start, w.top_start, w.len, error);
        },
        &mid, &m);
    if (rc != 0) return -1;
    if (word_const_write(addr, off, mid) != 0) return -1;
    if (Logi(strf("P;%ld;%d;;;;;;offset %d;;", static_cast<long>(addr), mid, off)) != 0) return -1;
    f.r->value = m;
    return 0;
}

}  // namespace

int16_t lf_bisect(const std::function<int16_t(int dac, double* m)>& measure, int* dac, double* m) {
    int lo = 1, hi = 4095, mid = 0;
    double error = 0;
    do {
        mid = (lo + hi) / 2;
        if (measure(mid, &error) != 0) return -1;
        if (error < 0) lo = mid;
        else if (error > 0) hi = mid;
        else lo = hi = mid;
    } while (hi - lo > 2);
    *dac = mid;
    *m = error;
    return 0;
}

int16_t lf_start_list() {
    for (const std::string& c : {cal_password_command(), std::string(":HORIZONTAL:MAIN:SCALE 1e-6"),
                                 std::string(":HORIZONTAL:TRIGGER:POSITION 5"), std::string(":ACQUIRE:MODE AVERAGE"),
                                 std::string(":ACQUIRE:NUMAVG 200")})
        if (dut_cmd(c) != 0) return -1;
    return 0;
}

// The channel alone on the screen in 50 ohm at 0.1 V/div, triggered on its
// own rising edge.
int16_t lf_channel_list(const std::string& channel) {
    const char* name = channel.c_str();
    for (const std::string& c :
         {std::string(":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF;"), strf(":SELECT:%s ON", name),
          strf(":%s:SCALE 0.1;IMPEDANCE FIFTY;COUPLING DC", name),
          strf(":TRIGGER:MAIN:EDGE:SOURCE %s;COUPLING DC", name), std::string(":TRIGGER:MAIN:LEVEL -0.15"),
          std::string(":TRIGGER:MAIN:EDGE:SLOPE RISE"), strf(":DATA:SOURCE %s", name)})
        if (dut_cmd(c) != 0) return -1;
    return 0;
}

int16_t lf_corner_as_is(const std::string& section, double* error) {
    Windows w;
    StepRecord step;
    if (read_windows(&w) != 0) return -1;
    if (!CntlFirstStep(section, &step)) return -1;
    if (connect() != 0 || lf_start_list() != 0 || lf_channel_list(section) != 0) return -1;
    if (send_dut_list("DUT_SETUP", SCOPE_STEP) != 0) return -1;
    return lf_front_corner(w.fc_start, w.top_start, w.len, error);
}

int16_t lf_level(const int16_t* points, int count, int start, int len, double* level, const char** why) {
    *why = nullptr;
    int k = 0;
    const int scan = count < kLfMaxSkip ? count : kLfMaxSkip;
    while (k < scan && points[k] <= kLfBaseLevel) ++k;
    // A record that never leaves the base, or never was at it, holds no
    // step to measure.
    if (k == 0 || k >= count) {
        *why = "NO SIGNAL STEP IN THE RECORD, CHECK THE PULSE GENERATOR";
        return -1;
    }
    if (len < 1 || start < 0 || static_cast<long>(start) + k + len > count) {
        *why = "FC_START, TOP_START OR LEN REACH PAST THE RECORD";
        return -1;
    }
    int32_t sum = 0;
    for (int i = start + k; i < start + k + len; ++i) sum += points[i];
    *level = static_cast<double>(sum / len);
    return 0;
}

double lf_corner_error(double front_corner, double top) { return (front_corner - top) / 500 * 100; }

int16_t lf_front_corner(int fc_start, int top_start, int len, double* error) {
    if (doacquire(10) != 0) return -1;
    auto* buffer = static_cast<int16_t*>(testmalloc(kBufferBytes));
    if (!buffer) return -1;
    int16_t rc = cent_wfm(buffer, 1, kBufferBytes);
    if (rc == 0) {
        const int count = wfm_point_count();
        double top = 0, fc = 0;
        const char* why = nullptr;
        if (lf_level(buffer, count, top_start, len, &top, &why) != 0 ||
            lf_level(buffer, count, fc_start, len, &fc, &why) != 0) {
            test_error(g_test_name, why);
            rc = -1;
        } else {
            *error = lf_corner_error(fc, top);
        }
    }
    freemem(buffer);
    return rc;
}

int16_t lf_cal() {
    ProcFrame f;
    if (frame_begin(f, "$Revision: 1.10 $", 3, 2, CMP_RANGE) != 0) return -1;
    // The status is a constant too, and a cold start before this test has
    // locked the constants again: the password goes first.
    if (dut_cmd(cal_password_command()) != 0) return -1;
    if (calteststatus(g_test_name.c_str(), kCalStarted) != 0) return -1;
    Windows w;
    if (read_windows(&w) != 0) return -1;
    if (lf_start_list() != 0) return -1;
    for (const std::string& section : f.sections) {
        if (!CntlFirstStep(section, &f.step)) return -1;
        if (connect() != 0) return -1;
        const int16_t rc = walk_steps(f, 0, 0, false, [&]() -> int16_t {
            if (lf_channel_list(section) != 0) return -1;
            if (step_enabled(f.r) != 1) return 0;
            if (dac_search(f, w) != 0) return -1;
            return dut_cmd(strf("%s:NOISYGAIN OFF", section.c_str()));
        });
        if (rc != 0) return -1;
    }
    if (calteststatus(g_test_name.c_str(), f.r->failed ? kCalTestFailed : kCalTestPassed) != 0) return -1;
    return frame_end(f);
}
