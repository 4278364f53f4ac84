#include "sim/instruments/manual_sine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "sim/instruments/sine_output.h"

namespace sim {

// Figures of leveled sine generators of the SG503/SG504 kind: SG253
// 250 kHz to 250 MHz, 5 mV to 5.5 V p-p into 50 ohms, 50 kHz reference;
// SG254 245 MHz to 1050 MHz, 5 mV to 5 V p-p, 6 MHz reference; amplitude
// flatness +-1.5 % against the reference.
const ManualSineModel kSg253{"sg253", 250e3, 250e6, 5e-3, 5.5, 50e3, false};
const ManualSineModel kSg254{"sg254", 245e6, 1050e6, 5e-3, 5.0, 6e6, true};

namespace {

// The frequency dial reads to 0.1 % of its setting, the amplitude dial to
// 0.5 %.
constexpr double kFreqResolution = 1e-3;
constexpr double kAmplResolution = 5e-3;
constexpr double kSourceOhms = 50;

double on_dial(double v, double resolution) {
    if (!(v > 0)) return 0;
    const double step = std::pow(10.0, std::floor(std::log10(v))) * resolution * 10;
    return std::round(v / step) * step;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class ManualSine final : public Twin {
public:
    ManualSine(const TwinSetup& s, const ManualSineModel& m) : Twin(s), model_(m), term_(terminal("OUT")) {
        // The unit's flatness: within the stated +-1.5 %, smooth in
        // log frequency.
        flat_ = drawn_level_model(*this, 0.13);  // dB: 1.5 %
        // As it is left on the bench: the dial at the bottom of its range,
        // 0.5 V, the reference off.
        hz_ = m.min_hz;
        vpp_ = 0.5;
        apply();
    }

    bool set(const std::string& control, const std::string& raw) {
        const std::string setting = upper(raw);
        if (control == "FREQUENCY") {
            const double v = shown_quantity(raw);
            if (!(v > 0)) return false;
            hz_ = std::clamp(on_dial(v, kFreqResolution), model_.min_hz, model_.max_hz);
            // Setting the frequency dial means the normal range.
            reference_ = false;
        } else if (control == "AMPLITUDE") {
            const double v = shown_quantity(raw);
            if (!(v > 0)) return false;
            vpp_ = std::clamp(on_dial(v, kAmplResolution), model_.min_vpp, model_.max_vpp);
        } else if (control == "AMPLITUDE MULTIPLIER" && !model_.reference_button) {
            if (setting != "X1" && setting != "X.1" && setting != "X.01") return false;
            multiplier_ = setting == "X1" ? 1 : setting == "X.1" ? 0.1 : 0.01;
        } else if (control == "RANGE") {
            if (setting.rfind("REF", 0) == 0) reference_ = true;
            else if (setting == "NORMAL") reference_ = false;
            else return false;
        } else if (control == "REF" && model_.reference_button) {
            if (setting != "IN" && setting != "OUT") return false;
            reference_ = setting == "IN";
        } else if (control == "FINE") {
            fine_ = setting.find('0') != std::string::npos && std::strtod(raw.c_str(), nullptr) == 0
                        ? 0
                        : std::clamp(std::strtod(raw.c_str(), nullptr), -1.0, 1.0) / 100;
        } else {
            return false;
        }
        apply();
        return true;
    }

    void state(ManualSineState* s) const {
        s->dial_hz = hz_;
        s->dial_vpp = vpp_;
        s->reference = reference_;
        s->out_hz = out_hz();
        s->out_vpp = out_vpp();
    }

private:
    double out_hz() const { return reference_ ? model_.reference_hz : hz_; }
    double out_vpp() const {
        // The SG253's reference output is the amplitude dial read against
        // the X.01 multiplier its reference instructions set (0.5 on the dial
        // and X.01 give 0.5 V); in the normal ranges the operator's
        // amplitude setting is the output.
        const double base = reference_ && !model_.reference_button ? vpp_ * multiplier_ * 100 : vpp_;
        const double dbm = 10 * std::log10(std::pow(base / 2.8284271, 2) / 50 / 1e-3);
        return base * (1 + fine_) * flat_.gain(out_hz(), dbm);
    }

    void apply() {
        if (term_ == SignalNet::kNone) return;
        Signal s;
        // The open-circuit peak is twice the peak delivered into 50 ohms.
        s.sines.push_back({out_vpp(), out_hz(), 0.0});
        net()->set_load(term_, SignalNet::kInf);
        net()->drive_voltage(term_, s, kSourceOhms);
    }

    ManualSineModel model_;
    SignalNet::Terminal term_;
    RfLevelModel flat_;
    double hz_ = 0, vpp_ = 0;
    double multiplier_ = 1;
    double fine_ = 0;
    bool reference_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_manual_sine(const TwinSetup& s, const ManualSineModel& model) {
    return std::make_unique<ManualSine>(s, model);
}

bool set_manual_sine_control(Twin& t, const std::string& control, const std::string& setting) {
    auto* m = dynamic_cast<ManualSine*>(&t);
    return m && m->set(control, setting);
}

bool manual_sine_state(const Twin& t, ManualSineState* out) {
    const auto* m = dynamic_cast<const ManualSine*>(&t);
    if (!m) return false;
    m->state(out);
    return true;
}

double shown_quantity(const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return NAN;
    while (*end == ' ') ++end;
    static const std::string kPrefixes = "afpnumkMGTPE";
    static const int kExp[] = {-18, -15, -12, -9, -6, -3, 3, 6, 9, 12, 15, 18};
    const size_t k = *end ? kPrefixes.find(*end) : std::string::npos;
    // A prefix stands before a unit letter ("MHz", "mV"); "m" alone or a
    // word ("volts") is no prefix.
    if (k != std::string::npos && end[1] && std::isalpha(static_cast<unsigned char>(end[1])) &&
        (std::isupper(static_cast<unsigned char>(end[1])) || end[1] == 'H' || end[1] == 'V'))
        return v * std::pow(10.0, kExp[k]);
    return v;
}

}  // namespace sim
