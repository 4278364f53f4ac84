// A bench supply that is not on the bus: the operator sets its output,
// voltage and current controls by hand when the station says so (the
// manual supply driver's "SET: ... Control to ..." instructions).
//
// Its controls on the bench: "Ps<unit> OUTPUT" (ON or OFF), "Ps<unit>
// VOLTAGE" and "Ps<unit> CURRENT" (a value as the station shows it:
// "5.00000 V", "-250.000 mV", "1.50000 A"). It drives terminal OUT in
// voltage mode with the set current as its limit (1 A until one is set);
// the operator sets it against the supply's own panel meter, so the
// setting carries +/-(0.2 % + 5 mV), and the output has 1 mV rms ripple.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/instruments/models.h"
#include "sim/instruments/supply_output.h"

namespace sim {

namespace {

constexpr SupplySpec kVolts{2e-3, 5e-3, 1e-3, 1e6, 0.01};
constexpr SupplySpec kAmps{1e-2, 5e-3, 0, 0, SignalNet::kInf};

// "5.00000 V", "-250.000 mV": the value in base units, or NaN.
double shown_value(const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) return NAN;
    while (*end == ' ') ++end;
    static const std::string kPrefixes = "afpnum kMGTPE";
    static const int kExp[] = {-18, -15, -12, -9, -6, -3, 0, 3, 6, 9, 12, 15, 18};
    if (*end && end[1] != '\0') {
        const size_t k = kPrefixes.find(*end);
        if (k == std::string::npos || *end == ' ') return NAN;
        v *= std::pow(10.0, kExp[k]);
    }
    return v;
}

class ManualSupply final : public Twin {
public:
    explicit ManualSupply(const TwinSetup& s) : Twin(s), out_(*this, "OUT", kVolts, kAmps) { out_.off(); }

    // The bench hands it its controls (see above).
    bool set_control(const std::string& control, const std::string& setting) {
        if (control == "OUTPUT") {
            on_ = setting.rfind("ON", 0) == 0;
        } else {
            const double v = shown_value(setting);
            if (std::isnan(v)) return false;
            (control == "VOLTAGE" ? volts_ : amps_) = v;
        }
        if (on_) out_.voltage(volts_, std::fabs(amps_)); else out_.off();
        return true;
    }

private:
    SupplyOutput out_;
    bool on_ = false;
    double volts_ = 0, amps_ = 1.0;
};

}  // namespace

std::unique_ptr<Twin> make_manual_supply(const TwinSetup& s) { return std::make_unique<ManualSupply>(s); }

bool set_manual_control(Twin& t, const std::string& control, const std::string& setting) {
    auto* m = dynamic_cast<ManualSupply*>(&t);
    return m && m->set_control(control, setting);
}

}  // namespace sim
