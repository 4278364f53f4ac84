#include "sim/instruments/meter.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

bool is_ohms(MeterFunc f) { return f == MeterFunc::OHMS || f == MeterFunc::OHMS4; }
bool is_current(MeterFunc f) { return f == MeterFunc::DCA || f == MeterFunc::ACA; }
bool is_ac(MeterFunc f) { return f == MeterFunc::ACV || f == MeterFunc::ACA; }

// AC converters of these meters are flat to a few hundred kHz and fall off
// like one pole beyond it.
constexpr double kAcBandwidth = 300e3;

// Mean of A sin(2 pi f t + phase) over [t0, t0 + T].
double sine_mean(const Sine& s, double t0, double T) {
    if (s.frequency <= 0) return s.amplitude * std::sin(s.phase);
    const double w = 2 * M_PI * s.frequency;
    if (T <= 0) return s.amplitude * std::sin(w * t0 + s.phase);
    return s.amplitude * (std::cos(w * t0 + s.phase) - std::cos(w * (t0 + T) + s.phase)) / (w * T);
}

}  // namespace

double quantise(double v, double resolution) {
    if (resolution <= 0) return v;
    return std::round(v / resolution) * resolution;
}

Meter::Meter(Twin& owner, std::string_view port) : owner_(owner), term_(owner.terminal(port)) {}

void Meter::set_function(MeterFunc f, std::span<const MeterRange> ranges) {
    func_ = f;
    ranges_ = ranges;
    range_ = 0;
    auto_ = true;
    apply_input();
}

bool Meter::set_range(int index) {
    if (index < 0 || index >= static_cast<int>(ranges_.size())) return false;
    range_ = index;
    auto_ = false;
    apply_input();
    return true;
}

void Meter::release() {
    if (term_ == SignalNet::kNone) return;
    owner_.net()->release(term_);
    owner_.net()->set_load(term_, SignalNet::kInf);
}

void Meter::apply_input() {
    if (term_ == SignalNet::kNone || ranges_.empty()) return;
    SignalNet& net = *owner_.net();
    const MeterRange& r = ranges_[range_];
    if (is_ohms(func_)) {
        // The test current runs from a source whose open-circuit voltage
        // just covers the range's over-range.
        net.set_load(term_, SignalNet::kInf);
        net.drive_current(term_, Signal::constant(r.input), r.full_scale * r.over * r.input * 1.1);
    } else {
        net.release(term_);
        net.set_load(term_, r.input, is_current(func_) ? 0.0 : 100e-12);
    }
}

std::pair<double, double> Meter::errors(int range) {
    const auto key = std::make_pair(static_cast<int>(func_), range);
    auto it = errors_.find(key);
    if (it != errors_.end()) return it->second;
    // A meter inside its calibration interval: within half its
    // stated accuracy, as a calibration laboratory leaves it.
    const MeterRange& r = ranges_[range];
    const auto e = std::make_pair(owner_.random_within(r.gain_error / 2), owner_.random_within(r.offset_error / 2));
    errors_.emplace(key, e);
    return e;
}

double Meter::true_value(double aperture) {
    if (term_ == SignalNet::kNone) return 0;
    SignalNet& net = *owner_.net();
    const double t = static_cast<double>(owner_.now_us()) / 1e6;
    if (is_ohms(func_)) {
        const double i = ranges_[range_].input;
        if (net.limiting(term_)) return SignalNet::kInf;
        return net.dc_at(term_) / i;
    }
    const Signal& s = net.signal_at(term_);
    double v;
    if (is_ac(func_)) {
        double sq = 0;
        for (const Sine& x : s.sines) {
            const double k = 1 / std::sqrt(1 + std::pow(x.frequency / kAcBandwidth, 2));
            sq += x.amplitude * x.amplitude * k * k / 2;
        }
        for (const PulseTrain& p : s.pulses) sq += p.ac_rms() * p.ac_rms();
        v = std::sqrt(sq);
    } else {
        // An integrating converter: the average over the aperture, so
        // ripple well above 1 / aperture averages away.
        v = s.average(t);
        for (const Sine& x : s.sines) v += sine_mean(x, t - aperture, aperture);
    }
    if (is_current(func_)) v /= ranges_[range_].input;
    return v;
}

Meter::Reading Meter::measure(double aperture) {
    Reading out;
    if (ranges_.empty()) return out;
    if (auto_) {
        // Up from the smallest range until the value fits, as the meter's
        // autorange steps.
        int pick = static_cast<int>(ranges_.size()) - 1;
        for (int i = 0; i < static_cast<int>(ranges_.size()); ++i) {
            range_ = i;
            apply_input();
            const double v = std::fabs(true_value(aperture));
            if (v <= ranges_[i].full_scale * ranges_[i].over * 0.999) {
                pick = i;
                break;
            }
        }
        range_ = pick;
        apply_input();
    }
    const MeterRange& r = ranges_[range_];
    double v = true_value(aperture);
    if (!std::isfinite(v) || std::fabs(v) > r.full_scale * r.over) {
        out.overload = true;
        out.value = v < 0 ? -r.full_scale * r.over : r.full_scale * r.over;
        return out;
    }
    const auto [gain, offset] = errors(range_);
    double noise = r.noise;
    if (term_ != SignalNet::kNone && !is_ohms(func_)) {
        // The input's own noise, averaged over the aperture (white noise of
        // bandwidth B averaged over T keeps a variance of 1 / (2 B T)).
        const Signal& s = owner_.net()->signal_at(term_);
        for (const Noise& n : s.noise) {
            double k = 1.0;
            if (!is_ac(func_) && n.bandwidth > 0 && aperture > 0) k = std::min(1.0, std::sqrt(1 / (2 * n.bandwidth * aperture)));
            double x = n.rms * k;
            if (is_current(func_)) x /= r.input;
            noise = std::sqrt(noise * noise + x * x);
        }
    }
    v = v * (1 + gain) + offset + owner_.random_gauss(noise);
    if (is_ac(func_)) v = std::fabs(v);
    out.value = quantise(v, r.resolution);
    return out;
}

}  // namespace sim
