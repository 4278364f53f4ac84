// Router relay driver for the SI7220 relay scanner: "CL <list>" closes and
// "OP <list>" opens the relays of a list ("1,2"), "RST" opens every relay.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"

int16_t rt_si7220(const char* command, double*) {
    trace_driver("rt_si7220()");
    static constexpr drv::RelayScanner kModel{"SI7220", "OP %s", "CL %s", "RST", 0x20};
    return drv::run_relay_scanner(kModel, command);
}
