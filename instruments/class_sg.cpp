// The class function Sg.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "executive/os_env.h"
#include "instruments/class_dispatch.h"
#include "instruments/classes.h"

int16_t Sg(const char* command, int16_t unit, double* result) {
    trace_driver("Sg()");
    if (result) *result = 0;
    return instr_detail::dispatch("Sg", command, result, unit, instr_detail::Keep::DriverAndUnit);
}
