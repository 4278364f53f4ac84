// The class function Dm.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "executive/os_env.h"
#include "instruments/class_dispatch.h"
#include "instruments/classes.h"

int16_t Dm(const char* command, double* result, int16_t unit) {
    trace_driver("Dm()");
    if (!result) result = instr_detail::scratch_result();
    *result = 0;
    return instr_detail::dispatch("Dm", command, result, unit, instr_detail::Keep::Nothing);
}
