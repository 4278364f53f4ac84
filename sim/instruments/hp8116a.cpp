// Hewlett-Packard 8116A pulse/function generator on the bus.
//
// Program codes (HP 8116A operating manual), separated by blanks or commas,
// each message ended by CR LF: "W0".."W4" DC, sine, triangle, square,
// pulse; "M1".."M8" normal, triggered, gated, external width, internal and
// external sweep, internal and external burst; "FRQ <f> HZ|KHZ|MHZ",
// "AMP <a> V|MV" (peak to peak into 50 ohms), "OFS <v> V|MV",
// "WID <t> S|MS|US|NS", "DTY <d> %", "BUR <n> #", "STA"/"STP <f> HZ|KHZ|MHZ",
// "SWT <t> S|MS", "C0"/"C1" (complement), "D0"/"D1" (output enabled,
// disabled). Something it does not take, or a setting outside its range,
// leaves everything as it was and sets the error bit (0x20) of the status
// byte until the next poll.
//
// Figures (data sheet): 1 mHz to 50 MHz; 10 mV to 16 V p-p into 50 ohms,
// offset +-7.95 V, |offset| + peak <= 8 V; width 10 ns to 999 ms; duty 10 to
// 90 %; bursts of 1 to 1999; transitions 6 ns; amplitude +-3 %, time base
// +-100 ppm. In the triggered, gated and burst modes the output rests at
// its base line between triggers (a single triggered cycle is not
// modelled); the sweep modes stay at the CW frequency.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/instruments/function_output.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;
constexpr FunctionSpec kSpec{6e-9, 0.03, 0.01, 100, 0.3};

std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\r' || c == '\n' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool number(const std::string& t, double* v) {
    char* end = nullptr;
    *v = std::strtod(t.c_str(), &end);
    return end != t.c_str() && *end == '\0';
}

class Hp8116a final : public Twin {
public:
    explicit Hp8116a(const TwinSetup& s) : Twin(s), out_(*this, "OUT", kSpec) {
        set_.wave = Wave::Sine;
        set_.hz = 1e3;
        set_.vpp = 0.01;
        apply();
    }

    void on_message(std::string_view text) override {
        const std::vector<std::string> t = tokens(text);
        FunctionSetting next = set_;
        int mode = mode_;
        bool enabled = enabled_;
        for (size_t i = 0; i < t.size(); ++i) {
            const std::string& k = t[i];
            if (k.size() == 2 && std::isdigit(static_cast<unsigned char>(k[1]))) {
                const int d = k[1] - '0';
                if (k[0] == 'W' && d <= 4) {
                    static constexpr Wave kWaves[] = {Wave::Dc, Wave::Sine, Wave::Triangle, Wave::Square, Wave::Pulse};
                    next.wave = kWaves[d];
                } else if (k[0] == 'M' && d >= 1 && d <= 8) {
                    mode = d;
                } else if (k[0] == 'C' && d <= 1) {
                    next.inverted = d == 1;
                } else if (k[0] == 'D' && d <= 1) {
                    enabled = d == 0;
                } else {
                    return refuse();
                }
                continue;
            }
            // A parameter: its value and unit follow.
            double v = 0;
            if (i + 1 >= t.size() || !number(t[i + 1], &v)) return refuse();
            const std::string unit = i + 2 < t.size() ? t[i + 2] : "";
            auto scaled = [&](std::initializer_list<std::pair<const char*, double>> units, double* out) {
                for (const auto& [u, f] : units) {
                    if (unit == u) {
                        *out = v * f;
                        i += 2;
                        return true;
                    }
                }
                return false;
            };
            double x = 0;
            if (k == "FRQ" || k == "STA" || k == "STP") {
                if (!scaled({{"HZ", 1}, {"KHZ", 1e3}, {"MHZ", 1e6}}, &x) || !(x >= 1e-3 && x <= 50e6)) return refuse();
                if (k == "FRQ") next.hz = x;
            } else if (k == "AMP") {
                if (!scaled({{"V", 1}, {"MV", 1e-3}}, &x) || !(x >= 0.01 && x <= 16)) return refuse();
                next.vpp = x;
            } else if (k == "OFS") {
                if (!scaled({{"V", 1}, {"MV", 1e-3}}, &x) || std::fabs(x) > 7.95) return refuse();
                next.offset = x;
            } else if (k == "WID") {
                if (!scaled({{"S", 1}, {"MS", 1e-3}, {"US", 1e-6}, {"NS", 1e-9}}, &x) || !(x >= 10e-9 && x <= 999e-3))
                    return refuse();
                next.width = x;
            } else if (k == "DTY") {
                if (!scaled({{"%", 1}}, &x) || !(x >= 10 && x <= 90)) return refuse();
                next.duty = x;
            } else if (k == "BUR") {
                if (!scaled({{"#", 1}}, &x) || !(x >= 1 && x <= 1999) || x != std::floor(x)) return refuse();
            } else if (k == "SWT") {
                if (!scaled({{"S", 1}, {"MS", 1e-3}}, &x) || !(x >= 10e-3 && x <= 999)) return refuse();
            } else {
                return refuse();
            }
        }
        const double peak = next.wave == Wave::Dc ? 0 : next.vpp / 2;
        if (std::fabs(next.offset) + peak > 8 + 1e-9) return refuse();
        set_ = next;
        mode_ = mode;
        enabled_ = enabled;
        apply();
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }
    void apply() {
        if (!enabled_) return out_.off();
        // Triggered, gated and burst modes rest at the base line.
        const bool waits = mode_ == 2 || mode_ == 3 || mode_ == 7 || mode_ == 8;
        if (waits) return out_.set(at_rest(set_));
        out_.set(set_);
    }

    FunctionOutput out_;
    FunctionSetting set_;
    int mode_ = 1;
    bool enabled_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_hp8116a(const TwinSetup& s) { return std::make_unique<Hp8116a>(s); }

}  // namespace sim
