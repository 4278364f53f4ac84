// What the signal-generator drivers other than the Fluke ones share: the
// setting rows of the programmable generators, and the operator
// instructions of the manual generators (SG253, SG254).
//
//   constexpr sgdrv::SettingRow kRows[] = {
//       {"FREQ", "FR%fMZ", 0.1, 1057.5, sgdrv::Unit::MHz}, ...};
//   constexpr sgdrv::Programmable kModel{"Hewlett-Packard 8642A", "hp8642a()", "AP-120DB,FR1MZ,APOF", kRows, kOut};
//   return sgdrv::run_programmable(kModel, command);
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace sgdrv {

// What a setting row's instrument unit is, so that a request in the
// language's units (hertz, dBm, volts) can be converted to it.
enum class Unit : uint8_t {
    Hz,       // frequency in hertz
    MHz,      // frequency in megahertz
    Dbm,      // level in dBm
    VoltsRms, // level in volts rms into 50 ohms
    VoltsPp,  // level in volts peak to peak (the manual generators)
};

// One row per level and frequency keyword: keyword, the instrument's
// format, the limits in the instrument's unit.
struct SettingRow {
    const char* keyword;
    const char* format;
    double minimum, maximum;
    Unit unit;
};

struct Programmable {
    const char* label;  // in the frame's messages
    const char* trace;
    const char* reset;  // the reset string
    std::span<const SettingRow> rows;
    std::span<const KeywordRow> out;  // empty: "OUT" is not supported
    // The model's own keywords beyond the generators' vocabulary (the
    // SG7230's "ACCURACY").
    std::span<const CommandRow> extra = {};
};

// The value of a request (x in hertz, dBm, volts rms or volts peak to peak
// as the keyword says) in the unit of the row.
double convert(const char* keyword, double x, Unit to);

// Runs a command text on a programmable generator.
int16_t run_programmable(const Programmable& model, const char* command, double* result);
// The result pointer the running command was given (for the extra keywords).
double* programmable_result();
// The last level (volts rms) and frequency (hertz) sent to the generator
// that runs (its model and unit); 0 until set and after its RESET.
double last_level_vrms();
double last_frequency_hz();

// A manual generator: the operator sets it as the instructions say.
struct Manual {
    const char* driver;  // "sg253": names the reference flag's owner
    const char* label;   // "SG 253", in the out-of-range message
    const char* trace;
    std::span<const SettingRow> rows;  // in hertz and volts peak to peak
    std::span<const char* const> reset_rows;  // "%d" is the unit
    bool has_ref;        // "REF": the 6 MHz reference output
};
int16_t run_manual(const Manual& model, const char* command);
// The reference flag of a manual generator (tests).
bool& reference_flag(const char* driver);

}  // namespace sgdrv
