// Fluke 6060A (and 6060B) synthesized RF signal generator: the leveled sine
// generator of the high-frequency adjustments, with its level-correction
// table and output attenuation factor (see fluke_sg.h).
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/fluke_sg.h"
#include "instruments/classes.h"

int16_t fl6060a(const char* command, double* result) {
    const bool b = class_driver_name() == "fl6060b";
    return fluke::run(b ? fluke::kFl6060b : fluke::kFl6060a, command, result);
}
