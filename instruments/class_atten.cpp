// The class function Atten.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "executive/os_env.h"
#include "instruments/class_dispatch.h"
#include "instruments/classes.h"

int16_t Atten(const char* command, int16_t unit) {
    trace_driver("Atten()");
    return instr_detail::dispatch("Atten", command, nullptr, unit, instr_detail::Keep::Nothing);
}
