// The class function Sm: the switch matrix, whatever its unit.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/driver_table.h"
#include "instruments/drvr_util.h"

int16_t Sm(const char* command) {
    trace_driver("Sm()");
    const char* name = find_instrument("Sm", -1);
    if (!name) return -1;
    const DriverRow* row = find_driver_row("Sm", name, real_instrument() == 0);
    if (!row || !row->entry) return err_text("DRIVER ERROR-> UNRECOGNIZED DEVICE");
    double unused = 0;
    return row->entry(command, &unused);
}
