// Router relay driver for the MSX6150 switch unit: "CLO.<list>" closes and
// "OPE.<list>" opens the relays of a list ("1,2"), "RST." opens every relay.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"

int16_t rt_msx6150(const char* command, double*) {
    trace_driver("rt_msx6150()");
    static constexpr drv::RelayScanner kModel{"MSX6150", "OPE.%s", "CLO.%s", "RST.", 0x10};
    return drv::run_relay_scanner(kModel, command);
}
