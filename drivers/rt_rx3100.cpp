// Router relay driver for the RX3100 relay scanner: "C<list>X" closes and
// "Z<list>X" opens the relays of a list ("1,2"), "RX" opens every relay.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"

int16_t rt_rx3100(const char* command, double*) {
    trace_driver("rt_rx3100()");
    static constexpr drv::RelayScanner kModel{"RX3100", "Z%sX", "C%sX", "RX", 0x02};
    return drv::run_relay_scanner(kModel, command);
}
