// The one table from an inventory driver name (IDDRIVER of g_config) to the
// model driver that serves it, per class, in the order the class compares
// them, with the name of the instrument's simulated twin, so that the
// simulated bench builds its instruments from the same names.
//
//   const DriverRow* r = find_driver_row("Dm", "fl8842a", false);
//   r->driver == "fl8840a", r->twin == "fl8842a"
//   twin_of("si7220") == "si7220"
#pragma once

#include <cstdint>
#include <span>

// A model driver's entry: the command text and the class's result (for the
// classes without one, a scratch value). 0 or -1 (posted).
using DriverEntry = int16_t (*)(const char* command, double* result);

enum class Use : uint8_t {
    Bus,     // a bus instrument's entry in g_config
    Manual,  // a manual entry ("*" name): the operator sets it by hand
    Both,
};

struct DriverRow {
    const char* cls;     // class function: "Dm", "Ps", "Sg", ...
    const char* name;    // inventory driver name; nullptr: any (the class's manual driver)
    const char* driver;  // the model driver that runs
    DriverEntry entry;   // nullptr while that driver is not built
    const char* twin;    // the simulated twin's name; nullptr: none (set by hand)
    Use use;
};

// Every row, class by class.
std::span<const DriverRow> driver_rows();

// The row serving `name` for class `cls`, for a bus entry or a manual one;
// nullptr when the class does not accept the name that way.
const DriverRow* find_driver_row(const char* cls, const char* name, bool manual);

// The simulated twin of an inventory driver name, or nullptr.
const char* twin_of(const char* name);
