// spc: the DUT's internal signal-path calibration. The DUT writes its
// calibration status when it is done; the step passes when that says
// complete.
#include <string>

#include "console/console.h"
#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "instruments/os_route.h"
#include "procedures/frame.h"
#include "procedures/procedures.h"
#include "testlib/cal_const.h"
#include "testlib/dut_helpers.h"

namespace {

int16_t calibrate(ProcFrame& f) {
    double timeout = 0.0, address = 0.0;
    if (cntl_number("SPC_CAL_TIMEOUT", SCOPE_STEP, &timeout) != 0) return -1;
    show_message("*** WAITING for INTERNAL CALIBRATION to COMPLETE ***");
    if (DutSrqOK() != 0) return -1;
    int16_t event = -1;
    if (DutWrite("CALIBRATE INTERNAL; *OPC") < 0 || DutWait(&event, static_cast<int>(timeout)) < 0) {
        DutSrqNOK();
        return -1;
    }
    if (event != kEventOpComplete) {
        post_error(event == -1 ? std::string("TEST ERROR-> (spc) TIMEOUT OCCURRED during CALIBRATION")
                               : "TEST ERROR-> (spc) UNEXPECTED EVENT, " + std::to_string(event));
        DutSrqNOK();
        return -1;
    }
    for (int16_t more; (more = DutWait(nullptr, 0)) != 0;) {
        if (more < 0) {
            DutSrqNOK();
            return -1;
        }
    }
    DutSrqNOK();
    show_message("       *** INTERNAL CALIBRATION COMPLETED ***       ");
    if (cntl_number("SPC_CAL_STAT", SCOPE_STEP, &address) != 0) return -1;
    int32_t status = 0;
    if (long_const_read(static_cast<int32_t>(address), &status) != 0) return -1;
    f.r->value = status == kCalComplete ? 1.0 : 0.0;
    return 0;
}

}  // namespace

int16_t spc() {
    ProcFrame f;
    if (frame_begin(f, "$Revision: 1.4 $", 0, 0, CMP_FLAG) != 0) return -1;
    if (DutWrite(cal_password_command(":")) < 0) return -1;
    if (Route("RESET") != 0) return -1;
    for (const std::string& section : f.sections)
        if (run_section(f, section, false, [&] { return calibrate(f); }) != 0) return -1;
    return frame_end(f);
}
