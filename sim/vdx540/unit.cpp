#include "sim/vdx540/unit.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "sim/bench/bench_file.h"

namespace sim {

namespace {

constexpr PerChannel all(double v) { return {v, v, v, v}; }

// Figures follow published data of 1990s four-channel 500 MHz 8-bit DSOs;
// the random ranges are the spread of units off the line.
const std::vector<UnitParam> kParams = {
    // The digitizer.
    {"adc_noise", "LSB", true, 0, 20, all(0.5), 0.4, 0.6, "ADC noise, rms"},
    {"inl_bow", "LSB", true, -5, 5, all(0.3), 0.1, 0.5,
     "integral non-linearity: bow of the transfer curve, zero at centre and at the rails"},
    {"dnl_sigma", "LSB", true, 0, 1, all(0.12), 0.05, 0.2,
     "differential non-linearity: rms displacement of each code threshold"},
    {"aperture_jitter", "s", true, 0, 1e-10, all(3e-12), 2e-12, 5e-12, "sampling aperture jitter, rms"},
    // The front end.
    {"noise_density_50", "V/rtHz", true, 0, 1e-7, all(5e-9), 4e-9, 6e-9, "input noise density, 50 ohm"},
    {"noise_density_1m", "V/rtHz", true, 0, 1e-7, all(8e-9), 6e-9, 10e-9, "input noise density, 1 Mohm"},
    {"r50", "ohm", true, 45, 55, all(50.1), 49.6, 50.4, "input resistance, 50 ohm setting"},
    {"r1m", "ohm", true, 0.9e6, 1.1e6, all(1.001e6), 0.995e6, 1.005e6, "input resistance, 1 Mohm setting"},
    {"c_in", "F", true, 1e-12, 50e-12, all(11e-12), 10e-12, 12e-12, "input capacitance, 1 Mohm setting"},
    // Gains before self-calibration: preamp band (by V/div: X100 1-4.99 mV,
    // X10 5-49.9 mV, X1 from 50 mV) and the attenuator.
    {"gain_error_x1", "", true, -0.5, 0.5, {0.012, -0.008, 0.021, -0.016}, -0.03, 0.03,
     "raw gain error, X1 band"},
    {"gain_error_x10", "", true, -0.5, 0.5, {0.014, -0.005, 0.018, -0.019}, -0.03, 0.03,
     "raw gain error, X10 band"},
    {"gain_error_x100", "", true, -0.5, 0.5, {0.009, -0.011, 0.024, -0.013}, -0.03, 0.03,
     "raw gain error, X100 band"},
    {"atten10_error", "", true, -0.05, 0.05, {0.002, -0.001, 0.0015, -0.0025}, -0.003, 0.003,
     "ratio error of the 10x attenuator (100-995 mV/div)"},
    {"atten100_error", "", true, -0.05, 0.05, {-0.0015, 0.002, -0.001, 0.001}, -0.003, 0.003,
     "ratio error of the 100x attenuator (1 V/div and up)"},
    // Offsets before self-calibration.
    {"balance", "div", true, -5, 5, {0.3, -0.25, 0.2, -0.3}, -0.5, 0.5, "raw DC balance"},
    {"offset_scale_error", "", true, -0.2, 0.2, {0.015, -0.012, 0.01, -0.015}, -0.02, 0.02,
     "raw scale error of the offset DAC"},
    {"position_scale_error", "", true, -0.1, 0.1, {0.004, -0.003, 0.005, -0.002}, -0.005, 0.005,
     "scale error of the position DAC"},
    {"coupling_shift", "div", true, -1, 1, {0.01, -0.008, 0.006, -0.01}, -0.02, 0.02,
     "shift of the trace between DC and GND coupling"},
    // What self-calibration leaves.
    {"spc_gain_residual", "", true, -0.05, 0.05, {0.0005, -0.0003, 0.0004, -0.0005}, -0.0015, 0.0015,
     "gain error left after self-calibration"},
    {"spc_balance_residual", "div", true, -1, 1, {0.02, -0.015, 0.01, -0.02}, -0.03, 0.03,
     "balance left after self-calibration"},
    {"spc_offset_residual", "", true, -0.05, 0.05, {0.0005, -0.0004, 0.0003, -0.0005}, -0.0015, 0.0015,
     "offset scale error left after self-calibration"},
    // The calibrated voltage reference.
    {"cvr_gain_error_x100", "", false, -0.2, 0.2, all(0.012), -0.015, 0.015,
     "reference gain error, X100 range (true/nominal - 1)"},
    {"cvr_gain_error_x10", "", false, -0.2, 0.2, all(-0.009), -0.015, 0.015,
     "reference gain error, X10 range"},
    {"cvr_gain_error_x1", "", false, -0.2, 0.2, all(0.007), -0.015, 0.015, "reference gain error, X1 range"},
    {"cvr_offset", "", false, -0.05, 0.05, all(0.001), -0.003, 0.003,
     "reference offset, a fraction of the range's full scale"},
    {"cvr_drift", "1/degC", false, -1e-3, 1e-3, all(10e-6), -20e-6, 20e-6, "reference gain drift"},
    // Low-frequency response.
    {"lf_alpha", "", true, -0.5, 0.5, {0.04, -0.03, 0.06, -0.05}, -0.08, 0.08,
     "front-corner term of the step response with the LF trim at mid-range"},
    {"lf_tau", "s", true, 1e-7, 1e-4, all(2e-6), 1.5e-6, 3e-6, "time constant of the front corner"},
    {"lf_beta_10", "", true, -0.05, 0.05, {0.002, -0.001, 0.003, -0.002}, -0.003, 0.003,
     "step-response tail of the 10x attenuator"},
    {"lf_tau_10", "s", true, 1e-6, 1e-2, all(50e-6), 40e-6, 60e-6, "time constant of the 10x tail"},
    {"lf_beta_100", "", true, -0.05, 0.05, {-0.002, 0.002, -0.001, 0.003}, -0.003, 0.003,
     "step-response tail of the 100x attenuator"},
    {"lf_tau_100", "s", true, 1e-5, 1e-1, all(500e-6), 400e-6, 600e-6, "time constant of the 100x tail"},
    // Bandwidth and coupling.
    {"bandwidth", "Hz", true, 1e8, 2e9, {450e6, 445e6, 460e6, 440e6}, 430e6, 470e6,
     "analog bandwidth, full, 5 mV/div and up"},
    {"bw20_cutoff", "Hz", true, 1e6, 1e8, all(21e6), 19e6, 23e6, "cut-off of the 20 MHz limit filter"},
    {"bw100_cutoff", "Hz", true, 1e7, 1e9, all(100e6), 92e6, 110e6, "cut-off of the 100 MHz limit filter"},
    {"ac_cutoff_1m", "Hz", true, 0.1, 1000, all(7.5), 6.5, 9, "AC coupling cut-off, 1 Mohm"},
    {"ac_cutoff_50", "Hz", true, 100, 1e6, all(30e3), 25e3, 40e3, "AC coupling cut-off, 50 ohm"},
    // Temperature and time.
    {"temp_rise", "degC", false, 0, 40, all(12), 10, 14, "internal temperature rise over ambient, warm"},
    {"temp_tau", "s", false, 60, 7200, all(900), 720, 1080, "warm-up time constant"},
    {"thermistor_error", "degC", false, -5, 5, all(0.4), -0.8, 0.8, "error of the internal thermometer"},
    {"clock_error", "", false, -1e-4, 1e-4, all(3e-6), -5e-6, 5e-6, "sample clock error: a frequency reads (1 + this) times its true value"},
    // Faults.
    {"dead", "", true, 0, 1, all(0), 0, 0, "1: the channel's ADC output is pinned at its lowest code"},
};

// A stable draw in [0, 1) for (seed, parameter, channel): adding parameters
// never changes the draws of the others.
double draw(uint64_t seed, std::string_view name, int channel) {
    uint64_t h = 1469598103934665603ull ^ seed;
    for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    h ^= static_cast<uint64_t>(channel + 1) * 0x9E3779B97F4A7C15ull;
    // splitmix64 finaliser
    h += 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

const std::vector<std::string_view> kPresets = {"default", "detuned", "random", "gain_fault",
                                                "dead_channel", "noisy_channel", "lf_fault",
                                                "nvram_protected"};

const std::vector<std::string_view> kDiagnostics = {
    "Processor",       "Display system",  "Front panel",    "Acquisition CH1", "Acquisition CH2", "Acquisition CH3",
    "Acquisition CH4", "Trigger system",  "NV RAM checksum", "Battery backup", "GPIB interface"};

size_t index_of(std::string_view name) {
    for (size_t i = 0; i < kParams.size(); ++i) {
        if (name == kParams[i].name) return i;
    }
    throw std::logic_error("no unit parameter " + std::string(name));
}

std::string format_number(double v) {
    // As short as reads back to the same value.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // TOML wants a float to look like one.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// A text the unit shows in its identity: printable, and none of the
// characters that separate its fields or end a quoted text.
bool identity_text_ok(const std::string& s, size_t most) {
    if (s.empty() || s.size() > most) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return c >= 0x20 && c < 0x7F && c != ',' && c != ';' && c != '"' && c != '\\';
    });
}

bool serial_ok(const std::string& s) {
    if (s.empty() || s.size() > 8) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isupper(c) || std::isdigit(c); });
}

}  // namespace

const std::vector<UnitParam>& unit_params() { return kParams; }

const UnitParam* find_unit_param(std::string_view name) {
    for (const UnitParam& p : kParams) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

UnitTruth::UnitTruth() {
    values_.reserve(kParams.size());
    for (const UnitParam& p : kParams) values_.push_back(p.standard);
}

const PerChannel& UnitTruth::get(std::string_view name) const { return values_[index_of(name)]; }

void UnitTruth::set(std::string_view name, const PerChannel& v) { values_[index_of(name)] = v; }

void UnitTruth::set(std::string_view name, double v) { values_[index_of(name)] = all(v); }

const std::vector<std::string_view>& unit_presets() { return kPresets; }

const std::vector<std::string_view>& unit_diagnostics() { return kDiagnostics; }

UnitSpec unit_preset(std::string_view preset, uint64_t seed, int fault_channel) {
    UnitSpec u;
    u.preset = std::string(preset);
    u.seed = seed;
    u.fault_channel = std::clamp(fault_channel, 1, kChannels);
    const int f = u.fault_channel - 1;
    auto bump = [&](const char* name, double v) {
        PerChannel p = u.truth.get(name);
        p[f] = v;
        u.truth.set(name, p);
    };
    if (preset == "default") {
        u.serial = "B010100";
    } else if (preset == "detuned") {
        // Calibrated once against reference gains that were off, then left:
        // its self-calibration data carry those errors into every channel.
        u.serial = "B010200";
        u.stored_cvr_error = std::array<double, 3>{0.04, -0.03, 0.035};
        u.stored_cal_temp = 0;
        u.truth.set("lf_alpha", PerChannel{0.07, -0.07, 0.07, -0.07});
    } else if (preset == "random") {
        char serial[16];
        std::snprintf(serial, sizeof serial, "J0%05u", static_cast<unsigned>(seed % 100000));
        u.serial = serial;
        for (const UnitParam& p : kParams) {
            if (p.random_lo == p.random_hi) {
                u.truth.set(p.name, p.standard);
                continue;
            }
            PerChannel v{};
            for (int c = 0; c < kChannels; ++c) {
                const double x = draw(seed, p.name, p.per_channel ? c : 0);
                v[c] = p.random_lo + (p.random_hi - p.random_lo) * x;
            }
            u.truth.set(p.name, v);
        }
    } else if (preset == "gain_fault") {
        u.serial = "B010301";
        for (const char* n : {"gain_error_x1", "gain_error_x10", "gain_error_x100"}) bump(n, 0.15);
    } else if (preset == "dead_channel") {
        u.serial = "B010302";
        bump("dead", 1);
    } else if (preset == "noisy_channel") {
        u.serial = "B010303";
        for (const char* n : {"adc_noise", "noise_density_50", "noise_density_1m"})
            bump(n, 4 * u.truth.get(n, f));
    } else if (preset == "lf_fault") {
        u.serial = "B010304";
        bump("lf_alpha", 0.18);
    } else if (preset == "nvram_protected") {
        u.serial = "B010305";
        u.nvram_protected = true;
    } else {
        throw std::invalid_argument("no unit preset " + std::string(preset));
    }
    return u;
}

void read_unit_table(const BenchTable& t, UnitSpec& unit) {
    std::vector<std::string_view> known = {"preset", "seed", "fault_channel", "model", "serial",
                                           "firmware", "cal_firmware", "nvram_switch", "mode_switch",
                                           "nvram", "failing_diagnostics", "stored_cvr_error",
                                           "stored_cal_temp"};
    for (const UnitParam& p : kParams) known.push_back(p.name);
    t.allow_only(known);

    const std::string preset = t.word("preset", kPresets).value_or("default");
    const int64_t seed = t.integer("seed", 0, INT64_MAX).value_or(1);
    // A fault unit's fault goes on this channel.
    const int fault = static_cast<int>(t.integer("fault_channel", 1, kChannels).value_or(1));
    unit = unit_preset(preset, static_cast<uint64_t>(seed), fault);

    if (auto v = t.text("model")) {
        if (!identity_text_ok(*v, 20))
            t.refuse("model", "a model is 1 to 20 printable characters without , ; \" or \\");
        unit.model = *v;
    }
    if (auto v = t.text("serial")) {
        if (!serial_ok(*v))
            t.refuse("serial", "a serial number is 1 to 8 upper-case letters and digits, not \"" + *v + "\"");
        unit.serial = *v;
    }
    for (const char* key : {"firmware", "cal_firmware"}) {
        if (auto v = t.text(key)) {
            if (!identity_text_ok(*v, 40))
                t.refuse(key, "a firmware text is 1 to 40 printable characters without , ; \" or \\");
            (std::string_view(key) == "firmware" ? unit.firmware : unit.cal_firmware) = *v;
        }
    }
    if (auto v = t.word("nvram_switch", {"unprotected", "protected"})) unit.nvram_protected = *v == "protected";
    if (auto v = t.word("mode_switch", {"normal", "service"})) unit.service_mode = *v == "service";
    if (auto v = t.word("nvram", {"keep", "fresh"})) unit.fresh_nvram = *v == "fresh";
    if (auto v = t.texts("failing_diagnostics")) {
        for (const std::string& name : *v) {
            if (std::find(kDiagnostics.begin(), kDiagnostics.end(), name) == kDiagnostics.end()) {
                std::string all;
                for (std::string_view d : kDiagnostics) all += (all.empty() ? "" : ", ") + std::string(d);
                t.refuse("failing_diagnostics", "\"" + name + "\" is no power-up test (" + all + ")");
            }
        }
        unit.failing_diagnostics = *v;
    }

    // The starting NV RAM: self-calibration data made with reference gains
    // this far off (X100, X10, X1), and the stored calibration temperature.
    if (auto v = t.numbers("stored_cvr_error", 3, -0.2, 0.2)) unit.stored_cvr_error = std::array<double, 3>{(*v)[0], (*v)[1], (*v)[2]};
    if (auto v = t.number("stored_cal_temp", 0, 100)) unit.stored_cal_temp = *v;
    for (const UnitParam& p : kParams) {
        if (!t.has(p.name)) continue;
        if (p.per_channel) {
            unit.truth.set(p.name, *t.per_channel(p.name, p.lo, p.hi, unit.truth.get(p.name)));
        } else {
            unit.truth.set(p.name, *t.number(p.name, p.lo, p.hi));
        }
    }
}

std::string unit_truth_toml(const UnitSpec& unit, const std::string& nvram_file) {
    std::string s;
    s += "# The true parameters of the unit on the simulated bench, as resolved from\n";
    s += "# bench.toml at the start of the station. Written for comparison only: the\n";
    s += "# station never reads this file. As a bench file it makes the same unit.\n";
    s += "# Its NV RAM: " + nvram_file + "\n\n";
    s += "[unit]\n";
    s += "preset = \"" + unit.preset + "\"\n";
    s += "seed = " + std::to_string(unit.seed) + "\n";
    s += "model = \"" + unit.model + "\"\n";
    s += "serial = \"" + unit.serial + "\"\n";
    s += "firmware = \"" + unit.firmware + "\"\n";
    s += "cal_firmware = \"" + unit.cal_firmware + "\"\n";
    s += std::string("nvram_switch = \"") + (unit.nvram_protected ? "protected" : "unprotected") + "\"\n";
    s += std::string("mode_switch = \"") + (unit.service_mode ? "service" : "normal") + "\"\n";
    s += std::string("nvram = \"") + (unit.fresh_nvram ? "fresh" : "keep") + "\"\n";
    if (unit.stored_cvr_error) {
        const auto& e = *unit.stored_cvr_error;
        s += "stored_cvr_error = [" + format_number(e[0]) + ", " + format_number(e[1]) + ", " + format_number(e[2]) +
             "]\n";
    }
    s += "stored_cal_temp = " + format_number(unit.stored_cal_temp) + "\n";
    s += "failing_diagnostics = [";
    for (size_t i = 0; i < unit.failing_diagnostics.size(); ++i)
        s += (i ? ", \"" : "\"") + unit.failing_diagnostics[i] + "\"";
    s += "]\n";
    for (const UnitParam& p : kParams) {
        s += "\n# " + std::string(p.what) + (*p.unit ? std::string(" (") + p.unit + ")" : "") + "\n";
        const PerChannel& v = unit.truth.get(p.name);
        if (p.per_channel) {
            s += std::string(p.name) + " = [" + format_number(v[0]) + ", " + format_number(v[1]) + ", " +
                 format_number(v[2]) + ", " + format_number(v[3]) + "]\n";
        } else {
            s += std::string(p.name) + " = " + format_number(v[0]) + "\n";
        }
    }
    return s;
}

}  // namespace sim
