// The class function Relay: relay units, by driver name.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "drivers/drivers.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/drvr_util.h"

namespace {
constexpr RelayRow kRelayUnits[] = {{"mi7210", mi7210}};
}  // namespace

int16_t Relay(const char* command, const char* argument, int16_t unit) {
    trace_driver("Relay()");
    const char* name = find_instrument("Relay", unit);
    if (!name) return -1;
    // A manual entry names no address to send to.
    if (real_instrument() == 0) return err_no_manual_driver(name);
    return relay_dispatch(name, command, argument, kRelayUnits);
}
