// cold_start: the warm-up wait, then the DUT's cold start. The DUT writes
// "incomplete" into its calibration status when it has started cold; the
// step passes when it says so.
#include <cmath>
#include <string>

#include "console/console.h"
#include "executive/util_sleep.h"
#include "gpib/dutio.h"
#include "procedures/frame.h"
#include "procedures/procedures.h"
#include "testlib/cal_const.h"

namespace {

int16_t cold_start_step(ProcFrame& f, int minutes) {
    double address = 0.0;
    if (cntl_number("SPC_CAL_STAT", SCOPE_STEP, &address) != 0) return -1;
    for (int i = 0; i < minutes; ++i) {
        show_title("REMAINING WARMUP TIME IS " + std::to_string(minutes - i) + " MINUTES");
        sleep_secs(60);
    }
    clear_title_and_message();
    if (DutWrite("COLDSTART") < 0) return -1;
    int32_t status = 0;
    if (long_const_read(static_cast<int32_t>(address), &status) != 0) return -1;
    f.r->value = status == kCalIncomplete ? 1.0 : 0.0;
    return 0;
}

}  // namespace

int16_t cold_start() {
    ProcFrame f;
    if (frame_begin_no_sections(f, "$Revision: 1.4 $", 0, 0, CMP_FLAG) != 0) return -1;
    double warmup = 0.0;
    if (cntl_number("WARMUP_TIME", SCOPE_TEST, &warmup) != 0) return -1;
    const int minutes = static_cast<int>(std::trunc(warmup));
    if (read_sections(f) != 0) return -1;
    if (DutWrite(cal_password_command(":")) < 0) return -1;
    for (const std::string& section : f.sections)
        if (run_section(f, section, false, [&] { return cold_start_step(f, minutes); }) != 0) return -1;
    return frame_end(f);
}
