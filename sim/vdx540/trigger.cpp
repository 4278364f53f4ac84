#include "sim/vdx540/trigger.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The signal's level apart from the part that crosses (its DC and steps at t).
double base_at(const Signal& s, double t) {
    double b = s.dc;
    for (const Step& st : s.steps) b += st.value(t);
    return b;
}

std::optional<double> train_crossing(const PulseTrain& p, double base, double level, bool falling, double t) {
    const double amp = p.high - p.low;
    if (amp == 0 || p.period <= 0) return std::nullopt;
    const double f = (level - base - p.low) / amp;  // how far from low to high, 0..1
    if (!(f > 0 && f < 1)) return std::nullopt;
    const bool up_edge = (amp > 0) != falling;  // the edge that crosses in this direction
    // The crossing's place in the period, from a rising 50 % point.
    double at;
    if (up_edge) {
        at = p.delay + (f - 0.5) * p.rise;
    } else {
        at = p.delay + p.width + (0.5 - f) * p.fall;
    }
    const double n = std::ceil((t - at) / p.period);
    return at + n * p.period;
}

std::optional<double> sine_crossing(const Sine& sn, double base, double level, bool falling, double t) {
    if (sn.amplitude <= 0 || sn.frequency <= 0) return std::nullopt;
    const double u = (level - base) / sn.amplitude;
    if (!(u > -1 && u < 1)) return std::nullopt;
    const double w = 2 * M_PI * sn.frequency;
    // Phase of the crossing: rising at asin(u), falling at pi - asin(u).
    const double ph = falling ? M_PI - std::asin(u) : std::asin(u);
    const double at = (ph - sn.phase) / w;
    const double period = 1 / sn.frequency;
    const double n = std::ceil((t - at) / period);
    return at + n * period;
}

}  // namespace

std::optional<double> next_crossing(const Signal& s, double level, bool falling, double t) {
    const double base = base_at(s, t);
    // The largest periodic part decides; a step in the right direction
    // still to come may cross first.
    std::optional<double> best;
    const PulseTrain* train = nullptr;
    for (const PulseTrain& p : s.pulses) {
        if (!train || std::fabs(p.high - p.low) > std::fabs(train->high - train->low)) train = &p;
    }
    const Sine* sine = nullptr;
    for (const Sine& sn : s.sines) {
        if (!sine || sn.amplitude > sine->amplitude) sine = &sn;
    }
    if (train && (!sine || std::fabs(train->high - train->low) / 2 >= sine->amplitude)) {
        double others = base;
        for (const PulseTrain& p : s.pulses) others += &p == train ? 0 : p.mean();
        best = train_crossing(*train, others, level, falling, t);
    } else if (sine) {
        double others = base;
        for (const PulseTrain& p : s.pulses) others += p.mean();
        best = sine_crossing(*sine, others, level, falling, t);
    }
    for (const Step& st : s.steps) {
        const double before = base - st.value(t) + st.before;
        const double after = before - st.before + st.after;
        const bool crosses = falling ? (before > level && after <= level) : (before < level && after >= level);
        if (!crosses) continue;
        const double f = (level - before) / (after - before);
        const double at = st.at + (f - 0.5) * st.rise;
        if (at >= t && (!best || at < *best)) best = at;
    }
    return best;
}

double next_line(double t) { return std::ceil(t * kLineFrequency) / kLineFrequency; }

double mid_level(const Signal& s, double t) {
    double lo = base_at(s, t);
    double hi = lo;
    for (const PulseTrain& p : s.pulses) {
        lo += std::min(p.low, p.high);
        hi += std::max(p.low, p.high);
    }
    for (const Sine& sn : s.sines) {
        lo -= sn.amplitude;
        hi += sn.amplitude;
    }
    return (lo + hi) / 2;
}

}  // namespace sim
