#include "sim/bench/signal.h"

#include <algorithm>
#include <cmath>

namespace sim {

double PulseTrain::mean() const {
    if (period <= 0) return low;
    const double duty = std::clamp(width / period, 0.0, 1.0);
    return low + (high - low) * duty;
}

double PulseTrain::ac_rms() const {
    if (period <= 0) return 0;
    const double duty = std::clamp(width / period, 0.0, 1.0);
    return std::fabs(high - low) * std::sqrt(duty * (1 - duty));
}

double PulseTrain::value(double t) const {
    if (period <= 0) return low;
    // Time since the start of the rising edge of the current period.
    double u = std::fmod(t - delay + rise / 2, period);
    if (u < 0) u += period;
    const double amp = high - low;
    if (u < rise) return low + amp * u / rise;
    const double fall_start = width + rise / 2 - fall / 2;
    if (u < fall_start) return high;
    if (u < fall_start + fall) return high - amp * (u - fall_start) / fall;
    return low;
}

double Step::value(double t) const {
    if (rise <= 0) return t < at ? before : after;
    const double x = (t - at) / rise + 0.5;
    if (x <= 0) return before;
    if (x >= 1) return after;
    return before + (after - before) * x;
}

Signal Signal::constant(double v) {
    Signal s;
    s.dc = v;
    return s;
}

bool Signal::empty() const {
    return dc == 0 && sines.empty() && pulses.empty() && steps.empty() && noise.empty();
}

Signal& Signal::operator+=(const Signal& o) {
    dc += o.dc;
    sines.insert(sines.end(), o.sines.begin(), o.sines.end());
    pulses.insert(pulses.end(), o.pulses.begin(), o.pulses.end());
    steps.insert(steps.end(), o.steps.begin(), o.steps.end());
    noise.insert(noise.end(), o.noise.begin(), o.noise.end());
    return *this;
}

Signal& Signal::operator*=(double k) {
    if (k == 0) {
        *this = Signal{};
        return *this;
    }
    dc *= k;
    for (Sine& s : sines) s.amplitude *= k;
    for (PulseTrain& p : pulses) {
        p.low *= k;
        p.high *= k;
    }
    for (Step& s : steps) {
        s.before *= k;
        s.after *= k;
    }
    for (Noise& n : noise) n.rms *= std::fabs(k);
    return *this;
}

double Signal::value(double t) const {
    double v = dc;
    for (const Sine& s : sines) v += s.amplitude * std::sin(2 * M_PI * s.frequency * t + s.phase);
    for (const PulseTrain& p : pulses) v += p.value(t);
    for (const Step& s : steps) v += s.value(t);
    return v;
}

double Signal::average(double t) const {
    double v = dc;
    for (const PulseTrain& p : pulses) v += p.mean();
    for (const Step& s : steps) v += s.value(t);
    return v;
}

double Signal::ac_rms() const {
    double sq = 0;
    for (const Sine& s : sines) sq += s.amplitude * s.amplitude / 2;
    for (const PulseTrain& p : pulses) sq += p.ac_rms() * p.ac_rms();
    const double n = noise_rms();
    return std::sqrt(sq + n * n);
}

double Signal::noise_rms() const {
    double sq = 0;
    for (const Noise& n : noise) sq += n.rms * n.rms;
    return std::sqrt(sq);
}

}  // namespace sim
