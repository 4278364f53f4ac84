// Hewlett-Packard 3325A synthesizer/function generator.
//
// Program codes (HP 3325A operating manual): "FU0".."FU5" DC, sine, square,
// triangle, positive and negative ramp; "FR<f>" with HZ, KH or MH; "AM<a>"
// with VO or MV (peak to peak), VR or MR (rms) or DB (dBm, into 50 ohms);
// "OF<v>" with VO or MV; "RF1"/"RF2" the signal on the front or the rear
// output (the station cables the front); sweeps "ST"/"SP" start and stop
// (HZ, KH, MH), "TI<t>SE", "SM1"/"SM2" linear or log, "SC"/"SS" continuous
// or single. A code it does not take, or a setting outside its range,
// leaves everything as it was and sets the error bit (0x20) of the status
// byte until the next poll.
//
// Figures (data sheet): sine to 20.999999999 MHz, square to 10.999999999 MHz,
// triangle and ramps to 10.999999999 kHz; 1 mV to 10 V p-p into 50 ohms,
// offset +-5 V, |offset| + peak <= 5 V; sine flatness +-0.1 dB to 100 kHz
// (+-0.4 dB to 20 MHz), amplitude +-0.1 dB at 1 kHz; square edges 20 ns;
// time base +-5 ppm. The output stays at its CW frequency while a sweep
// runs: a signal description holds no sweep.
#include <cmath>
#include <vector>

#include "sim/instruments/function_output.h"
#include "sim/instruments/hp_codes.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;
constexpr double kMaxPeak = 5;
constexpr FunctionSpec kSpec{20e-9, 0.0115, 0.004, 5.0, 0.4};

struct Limits {
    Wave wave;
    double max_hz;
};
constexpr Limits kFunctions[] = {
    {Wave::Dc, 0}, {Wave::Sine, 20.999999999e6}, {Wave::Square, 10.999999999e6},
    {Wave::Triangle, 10.999999999e3}, {Wave::RampUp, 10.999999999e3}, {Wave::RampDown, 10.999999999e3},
};

double crest(Wave w) { return w == Wave::Sine ? 2 * std::sqrt(2.0) : w == Wave::Square ? 2 : 2 * std::sqrt(3.0); }

class Hp3325a final : public Twin {
public:
    explicit Hp3325a(const TwinSetup& s) : Twin(s), out_(*this, "OUT", kSpec) {
        set_.wave = Wave::Sine;
        set_.hz = 1e3;
        set_.vpp = 1e-3;
        apply();
    }

    void on_message(std::string_view text) override {
        static const std::vector<std::string> kNames = {"FU", "FR", "AM", "OF", "RF", "ST", "SP",
                                                        "TI", "SM", "SC", "SS", "PH", "MF"};
        std::vector<ProgramCode> codes;
        if (!split_program_codes(text, kNames, codes)) return refuse();
        FunctionSetting next = set_;
        int function = function_;
        bool front = front_;
        for (const ProgramCode& c : codes) {
            if (c.name == "SC" || c.name == "SS") continue;  // a sweep starts
            if (!c.value) return refuse();
            const double v = *c.value;
            if (c.name == "FU") {
                if (v != std::floor(v) || v < 0 || v > 5) return refuse();
                function = static_cast<int>(v);
                next.wave = kFunctions[function].wave;
            } else if (c.name == "FR" || c.name == "ST" || c.name == "SP" || c.name == "MF") {
                const auto k = unit_factor(c.unit, {{"HZ", 1}, {"KH", 1e3}, {"MH", 1e6}});
                if (!k || v * *k < 0) return refuse();
                if (c.name == "FR") next.hz = v * *k;
            } else if (c.name == "AM") {
                const auto k = unit_factor(c.unit, {{"VO", 1}, {"MV", 1e-3}, {"VR", 1}, {"MR", 1e-3}, {"DB", 1}});
                if (!k) return refuse();
                if (c.unit == "DB") next.vpp = std::sqrt(50 * 1e-3 * std::pow(10.0, v / 10)) * crest(next.wave);
                else if (c.unit == "VR" || c.unit == "MR") next.vpp = v * *k * crest(next.wave);
                else next.vpp = v * *k;
            } else if (c.name == "OF") {
                const auto k = unit_factor(c.unit, {{"VO", 1}, {"MV", 1e-3}});
                if (!k) return refuse();
                next.offset = v * *k;
            } else if (c.name == "RF") {
                if (v != 1 && v != 2) return refuse();
                front = v == 1;
            } else if (c.name == "TI") {
                if (c.unit != "SE" || v < 0.01 || v > 99.99) return refuse();
            } else if (c.name == "SM") {
                if (v != 1 && v != 2) return refuse();
            }
        }
        const double top = kFunctions[function].wave == Wave::Dc ? kFunctions[1].max_hz : kFunctions[function].max_hz;
        const double peak = next.wave == Wave::Dc ? 0 : next.vpp / 2;
        if (!(next.hz >= 1e-6 && next.hz <= top) || (next.wave != Wave::Dc && !(next.vpp >= 1e-3 && next.vpp <= 10)) ||
            std::fabs(next.offset) + peak > kMaxPeak + 1e-9)
            return refuse();
        set_ = next;
        function_ = function;
        front_ = front;
        apply();
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }
    void apply() {
        if (front_) out_.set(set_); else out_.disconnect();
    }

    FunctionOutput out_;
    FunctionSetting set_;
    int function_ = 1;
    bool front_ = true;
};

}  // namespace

std::unique_ptr<Twin> make_hp3325a(const TwinSetup& s) { return std::make_unique<Hp3325a>(s); }

}  // namespace sim
