#include "sim/instruments/function_output.h"

#include <cmath>

#include "sim/instruments/sine_output.h"

namespace sim {

namespace {
constexpr double kSourceOhms = 50;
constexpr double kFullScale = 10;  // V p-p, for the offset's error
}  // namespace

FunctionSetting at_rest(const FunctionSetting& s) {
    FunctionSetting rest = s;
    rest.wave = Wave::Dc;
    rest.offset = s.offset - (s.inverted ? -1 : 1) * s.vpp / 2;
    return rest;
}

FunctionOutput::FunctionOutput(Twin& owner, std::string_view port, const FunctionSpec& spec)
    : owner_(owner), term_(owner.terminal(port)), spec_(spec) {
    flat_ = drawn_level_model(owner, spec.flatness_db);
    flat_.offset_db = 0;  // the flatness only: the amplitude error is its own
    amp_err_ = owner.random_within(spec.amplitude_err / 2);
    ofs_err_ = owner.random_within(spec.offset_err / 2) * kFullScale;
    freq_err_ = owner.random_within(spec.freq_ppm / 2) * 1e-6;
    off();
}

void FunctionOutput::set(const FunctionSetting& s) {
    set_ = s;
    on_ = true;
    if (term_ == SignalNet::kNone) return;
    const double hz = s.hz * (1 + freq_err_);
    double a = s.vpp * (1 + amp_err_);
    if (s.wave == Wave::Sine) a *= flat_.gain(hz, 0);
    const double ofs = s.offset + (s.offset != 0 || s.wave == Wave::Dc ? ofs_err_ : 0);
    // Into 50 ohms the stated levels; the open circuit twice them.
    Signal sig;
    sig.dc = 2 * ofs;
    const double sign = s.inverted ? -1 : 1;
    const double period = hz > 0 ? 1 / hz : 1;
    PulseTrain p;
    p.low = 2 * (ofs - sign * a / 2) - sig.dc;
    p.high = 2 * (ofs + sign * a / 2) - sig.dc;
    p.period = period;
    p.delay = static_cast<double>(owner_.now_us()) / 1e6;
    switch (s.wave) {
        case Wave::Dc: break;
        case Wave::Sine: sig.sines.push_back({sign * a, hz, 0.0}); break;
        case Wave::Square:
            p.width = period * s.duty / 100;
            p.rise = p.fall = spec_.edge;
            sig.pulses.push_back(p);
            break;
        case Wave::Pulse:
            p.width = s.width > 0 ? s.width : period / 2;
            p.rise = p.fall = spec_.edge;
            sig.pulses.push_back(p);
            break;
        case Wave::Triangle:
            p.width = p.rise = p.fall = period / 2;
            sig.pulses.push_back(p);
            break;
        case Wave::RampUp:
        case Wave::RampDown: {
            const double quick = std::min(spec_.edge, period / 100);
            p.rise = s.wave == Wave::RampUp ? period - quick : quick;
            p.fall = s.wave == Wave::RampUp ? quick : period - quick;
            p.width = period / 2;
            sig.pulses.push_back(p);
            break;
        }
    }
    owner_.net()->set_load(term_, SignalNet::kInf);
    owner_.net()->drive_voltage(term_, sig, kSourceOhms);
}

void FunctionOutput::off() {
    on_ = false;
    if (term_ == SignalNet::kNone) return;
    owner_.net()->set_load(term_, SignalNet::kInf);
    owner_.net()->drive_voltage(term_, Signal::constant(0), kSourceOhms);
}

void FunctionOutput::disconnect() {
    on_ = false;
    if (term_ == SignalNet::kNone) return;
    owner_.net()->release(term_);
}

}  // namespace sim
