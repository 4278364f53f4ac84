// The class function Ps.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "executive/os_env.h"
#include "instruments/class_dispatch.h"
#include "instruments/classes.h"

int16_t Ps(const char* command, int16_t unit, double* result) {
    trace_driver("Ps()");
    if (result) *result = 0;
    return instr_detail::dispatch("Ps", command, result, unit, instr_detail::Keep::DriverAndUnit);
}
