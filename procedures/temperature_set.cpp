// temperature_set: the DUT's present internal temperature becomes its
// calibration temperature.
#include <cmath>
#include <string>

#include "console/console.h"
#include "gpib/dutio.h"
#include "procedures/frame.h"
#include "procedures/procedures.h"
#include "testlib/cal_const.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"

int16_t temperature_set() {
    ProcFrame f;
    if (frame_begin_no_sections(f, "$Revision: 1.33 $", 0, 0, CMP_RECORD) != 0) return -1;
    double address = 0.0;
    if (cntl_number("CAL_TEMP", SCOPE_TEST, &address) != 0) return -1;
    if (DutWrite(cal_password_command(":")) < 0) return -1;
    show_title("Setting DUT Temperature");
    std::string reading;
    if (read_dut_str(":CALIBRATE:TEMPERATURE?", &reading) != 0) return -1;
    // The reading goes back to the DUT as the argument of a command: only a
    // plain number may.
    double degrees = 0.0;
    if (!dutq::parse_number(reading, &degrees)) {
        test_error("temperature_set", "NOT A NUMBER FROM DUT: " + reading);
        return -1;
    }
    if (byte_const_write(static_cast<int32_t>(std::trunc(address)), reading) != 0) return -1;
    return frame_end(f);
}
