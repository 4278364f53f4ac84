// The pulse generator the operator sets by hand (the HP 8116A of the
// inventory's "*Fg" entry, off the bus). The router's instructions name its
// front-panel controls; the operator sets them as told:
//   "PULSE GENERATOR FUNCTION control"   SQUARE (anything else: no output)
//   "PULSE GENERATOR FREQUENCY control"  "100Hz", "10kHz", "1MHz"
//   "PULSE GENERATOR AMPLITUDE control"  "2.0Vpp", "900mVpp" (into 50 ohm)
//   "PULSE GENERATOR OFFSET control"     "0V", "-250mV" (into 50 ohm)
// As the 8116A does, it states amplitude and offset into a 50 ohm load and
// drives terminal OUT through its 50 ohm source, so an open input sees
// twice the settings. The square has 6 ns edges and a flat top; the knobs
// are set against the generator's own display, so the levels carry a fixed
// error of up to +/-1 % of the amplitude and the frequency one of +/-0.1 %.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr double kSourceOhms = 50;
constexpr double kEdge = 6e-9;

// "10kHz", "2.0Vpp", "-250mV": the number in base units after its unit
// (one of `units`) and an optional prefix; NaN when it does not read so.
double setting_value(const std::string& text, const char* unit) {
    const char* p = text.c_str();
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) return NAN;
    while (*end == ' ') ++end;
    std::string rest(end);
    const std::string u(unit);
    if (rest.size() < u.size() || rest.compare(rest.size() - u.size(), u.size(), u) != 0) return NAN;
    rest.resize(rest.size() - u.size());
    if (rest.empty()) return v;
    if (rest.size() != 1) return NAN;
    switch (rest[0]) {
        case 'm': return v * 1e-3;
        case 'k': return v * 1e3;
        case 'M': return v * 1e6;
        default: return NAN;
    }
}

class ManualPulseGenerator final : public Twin {
public:
    explicit ManualPulseGenerator(const TwinSetup& s) : Twin(s), out_(terminal("OUT")) {
        level_error_ = random_within(0.01);
        frequency_error_ = random_within(0.001);
        update();
    }

    bool set_control(const std::string& control, const std::string& setting) {
        double v = 0;
        if (control == "FUNCTION") {
            square_ = setting == "SQUARE";
        } else if (control == "FREQUENCY" && !std::isnan(v = setting_value(setting, "Hz")) && v > 0) {
            frequency_ = v;
        } else if (control == "AMPLITUDE" && !std::isnan(v = setting_value(setting, "Vpp")) && v >= 0) {
            amplitude_ = v;
        } else if (control == "OFFSET" && !std::isnan(v = setting_value(setting, "V"))) {
            offset_ = v;
        } else {
            return false;
        }
        update();
        return true;
    }

private:
    void update() {
        SignalNet* net = this->net();
        if (!net || out_ == SignalNet::kNone) return;
        const double t = now_s();
        if (!square_ || frequency_ <= 0 || amplitude_ <= 0) {
            // The output stays terminated in the source.
            net->drive_voltage(out_, Signal::constant(0.0), kSourceOhms);
            return;
        }
        // Into 50 ohm the levels are offset -/+ amplitude/2: the open
        // circuit twice that.
        const double a = amplitude_ * (1 + level_error_);
        PulseTrain p;
        p.low = 2 * (offset_ - a / 2);
        p.high = 2 * (offset_ + a / 2);
        p.period = 1 / (frequency_ * (1 + frequency_error_));
        p.width = p.period / 2;
        p.rise = kEdge;
        p.fall = kEdge;
        p.delay = t;
        Signal s;
        s.pulses.push_back(p);
        net->drive_voltage(out_, s, kSourceOhms);
    }

    SignalNet::Terminal out_;
    bool square_ = false;
    double frequency_ = 0, amplitude_ = 0, offset_ = 0;
    double level_error_ = 0, frequency_error_ = 0;
};

}  // namespace

std::unique_ptr<Twin> make_manual_pulse_generator(const TwinSetup& s) {
    return std::make_unique<ManualPulseGenerator>(s);
}

bool set_pulse_generator_control(Twin& t, const std::string& control, const std::string& setting) {
    auto* g = dynamic_cast<ManualPulseGenerator*>(&t);
    return g && g->set_control(control, setting);
}

}  // namespace sim
