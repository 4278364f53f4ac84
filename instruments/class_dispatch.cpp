// The class functions' common dispatch.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/class_dispatch.h"

#include <string>

#include "config/config.h"
#include "instruments/classes.h"
#include "instruments/driver_table.h"
#include "instruments/drvr_util.h"

namespace {
std::string g_driver_name;
int16_t g_unit = 0;
double g_scratch = 0;
}  // namespace

const std::string& class_driver_name() { return g_driver_name; }
int16_t class_unit() { return g_unit; }

namespace instr_detail {

double* scratch_result() { return &g_scratch; }

void keep_driver_name(const char* driver, int16_t unit) {
    g_driver_name = driver ? driver : "";
    g_unit = unit;
}

void keep_unit(int16_t unit) { g_unit = unit; }

int16_t dispatch(const char* cls, const char* command, double* result, int16_t unit, Keep keep) {
    const char* name = find_instrument(cls, unit);
    if (!name) return -1;
    const bool manual = real_instrument() == 0;
    if (keep == Keep::DriverAndUnit) keep_driver_name(name, unit);
    else if (keep == Keep::Unit) keep_unit(unit);
    const DriverRow* row = find_driver_row(cls, name, manual);
    if (!row) return manual ? err_no_manual_driver(name) : err_not_supported(name);
    if (!row->entry) return err_text("DRIVER ERROR-> %s DRIVER IS NOT BUILT YET", row->driver);
    return row->entry(command, result ? result : scratch_result());
}

}  // namespace instr_detail
