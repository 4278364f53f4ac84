// The unit on the bench: what kind of VDX540 it is and its true physics.
//
// A unit starts from a preset -- `default` (straight off the line, not yet
// adjusted), `detuned` (its stored reference constants off and its
// self-calibration made with them), `random` (every parameter drawn from its
// range by a seed), or a fault unit -- and the bench file may override any
// parameter by name, per channel where it is per channel, and give any unit
// the starting NV RAM of a detuned one (`stored_cvr_error`,
// `stored_cal_temp`):
//
//   sim::UnitSpec u = sim::unit_preset("detuned", 7);
//   u.truth.get("gain_error")[2]         // CH3's raw gain error
//   sim::unit_truth_toml(u)              // what MOSKSIM/unit-truth.toml says
//
// The station never sees any of this: it only measures the unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class BenchTable;

constexpr int kChannels = 4;
using PerChannel = std::array<double, kChannels>;

// One parameter of the physics, as the bench file and the truth file name it.
struct UnitParam {
    const char* name;
    const char* unit;        // of its value ("", "div", "%"-free fractions are plain numbers)
    bool per_channel;
    double lo, hi;           // what the bench file may set
    PerChannel standard;     // the default unit
    double random_lo, random_hi;  // drawn uniformly (per channel) for a random unit
    const char* what;        // one line for the truth file
};

// Every parameter, in the truth file's order.
const std::vector<UnitParam>& unit_params();
const UnitParam* find_unit_param(std::string_view name);

// The resolved values of every parameter (scalars hold the same value in all
// four places).
class UnitTruth {
public:
    UnitTruth();
    const PerChannel& get(std::string_view name) const;
    double get(std::string_view name, int channel) const { return get(name)[channel]; }
    void set(std::string_view name, const PerChannel& v);
    void set(std::string_view name, double v);

private:
    std::vector<PerChannel> values_;  // in unit_params() order
};

struct UnitSpec {
    std::string preset = "default";
    uint64_t seed = 1;              // random draws and the unit's noise
    std::string model = "VDX540";
    std::string serial;             // the preset's when the file gives none
    std::string firmware = "FV:1.3";
    std::string cal_firmware = "CF:91.1CT";
    bool nvram_protected = false;   // the NV RAM switch
    bool service_mode = false;      // the mode switch in its service position
    bool fresh_nvram = false;       // start from the preset's NV RAM at every start
    int fault_channel = 1;          // the channel a fault unit's fault is on
    std::vector<std::string> failing_diagnostics;  // power-up tests that fail
    UnitTruth truth;
    // The preset's starting NV RAM: its own self-calibration data, made with
    // reference gains this far off the true ones (none: no SPC data), and its
    // stored calibration temperature.
    std::optional<std::array<double, 3>> stored_cvr_error;  // X100, X10, X1
    double stored_cal_temp = 25;
};

// The preset names the bench file accepts.
const std::vector<std::string_view>& unit_presets();
// A unit of that preset (a name from unit_presets()); a fault unit has its
// fault on `fault_channel` (1-4).
UnitSpec unit_preset(std::string_view preset, uint64_t seed, int fault_channel = 1);

// The unit's power-up diagnostics, as DIAG:RESULT:LOG? names them.
const std::vector<std::string_view>& unit_diagnostics();

// Reads the [unit] table of the bench file (throws BenchFileError).
void read_unit_table(const BenchTable& t, UnitSpec& unit);

// The text of unit-truth.toml.
std::string unit_truth_toml(const UnitSpec& unit, const std::string& nvram_file);

}  // namespace sim
