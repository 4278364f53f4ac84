// What every class function does after its trace point: look the instrument
// up, choose the model driver by the inventory's driver name, run it.
#pragma once

#include <cstdint>

namespace instr_detail {

// Scratch result of the classes whose caller passed none.
double* scratch_result();
// Remembers the driver name and unit for the class's drivers (Ps, Sg).
void keep_driver_name(const char* driver, int16_t unit);
void keep_unit(int16_t unit);

enum class Keep : uint8_t { Nothing, Unit, DriverAndUnit };

// find_instrument(cls, unit), then the driver the table gives for its
// driver name (bus or manual entry). -1 (posted) when the instrument is not
// in the inventory, its name is not accepted or its driver is not built.
int16_t dispatch(const char* cls, const char* command, double* result, int16_t unit, Keep keep);

}  // namespace instr_detail
