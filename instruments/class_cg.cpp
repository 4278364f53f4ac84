// The class function Cg.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "executive/os_env.h"
#include "instruments/class_dispatch.h"
#include "instruments/classes.h"

int16_t Cg(const char* command, int16_t unit, double* result) {
    trace_driver("Cg()");
    if (result) *result = 0;
    return instr_detail::dispatch("Cg", command, result, unit, instr_detail::Keep::Nothing);
}
