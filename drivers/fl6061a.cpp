// Fluke 6061A synthesized RF signal generator: the 6060A's command set with
// its own frequency and level range, sharing the 6060A's state.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drivers.h"
#include "drivers/fluke_sg.h"

int16_t fl6061a(const char* command, double* result) { return fluke::run(fluke::kFl6061a, command, result); }
