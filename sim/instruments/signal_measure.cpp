#include "sim/instruments/signal_measure.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The pulse train and the sine of largest swing (either may be absent).
const PulseTrain* largest_train(const Signal& s) {
    const PulseTrain* best = nullptr;
    for (const PulseTrain& p : s.pulses)
        if (!best || std::fabs(p.high - p.low) > std::fabs(best->high - best->low)) best = &p;
    return best;
}
const Sine* largest_sine(const Signal& s) {
    const Sine* best = nullptr;
    for (const Sine& w : s.sines)
        if (!best || std::fabs(w.amplitude) > std::fabs(best->amplitude)) best = &w;
    return best;
}

}  // namespace

double dominant_frequency(const Signal& s) {
    const PulseTrain* p = largest_train(s);
    const Sine* w = largest_sine(s);
    const double pulse_swing = p ? std::fabs(p->high - p->low) : 0;
    const double sine_swing = w ? 2 * std::fabs(w->amplitude) : 0;
    if (pulse_swing <= 0 && sine_swing <= 0) return 0;
    if (pulse_swing >= sine_swing) return p->period > 0 ? 1 / p->period : 0;
    return w->frequency;
}

double peak_to_peak(const Signal& s) {
    double pp = 0;
    for (const Sine& w : s.sines) pp += 2 * std::fabs(w.amplitude);
    for (const PulseTrain& p : s.pulses) pp += std::fabs(p.high - p.low);
    return pp;
}

double pulse_width(const Signal& s) {
    const PulseTrain* p = largest_train(s);
    const Sine* w = largest_sine(s);
    if (p && (!w || std::fabs(p->high - p->low) >= 2 * std::fabs(w->amplitude))) return p->width;
    if (w && w->frequency > 0) return 0.5 / w->frequency;
    return 0;
}

double rise_time(const Signal& s) {
    const PulseTrain* p = largest_train(s);
    return p ? 0.8 * p->rise : 0;
}

double mean_square(const Signal& s, double t) {
    const double dc = s.average(t);
    const double ac = s.ac_rms();
    return dc * dc + ac * ac;
}

double sensed_power(const Signal& s, double ohms, double (*efficiency)(double f, const void* ctx), const void* ctx) {
    double p = 0;
    for (const Sine& w : s.sines) p += w.amplitude * w.amplitude / 2 / ohms * efficiency(w.frequency, ctx);
    Signal rest = s;
    rest.sines.clear();
    const double ms = mean_square(rest, 0);
    return p + ms / ohms * efficiency(0, ctx);
}

}  // namespace sim
