#include "sim/vdx540/measure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace sim {

namespace {

struct Levels {
    double top, base, max, min;
};

Levels levels_of(const Record& r, bool histogram) {
    Levels l{};
    l.max = -1e9;
    l.min = 1e9;
    for (size_t k = 0; k < r.wide.size(); ++k) {
        l.max = std::max(l.max, r.level(k));
        l.min = std::min(l.min, r.level(k));
    }
    l.top = l.max;
    l.base = l.min;
    if (!histogram) return l;
    // The most common levels of the upper and the lower half, to 1/16 level.
    const double mid = (l.max + l.min) / 2;
    std::map<long, int> upper, lower;
    for (size_t k = 0; k < r.wide.size(); ++k) {
        const long bin = std::lround(r.level(k) * 16);
        (r.level(k) >= mid ? upper : lower)[bin]++;
    }
    auto mode = [](const std::map<long, int>& h, double fallback) {
        long best = 0;
        int count = 0;
        for (const auto& [bin, n] : h) {
            if (n > count) best = bin, count = n;
        }
        return count ? best / 16.0 : fallback;
    };
    l.top = mode(upper, l.max);
    l.base = mode(lower, l.min);
    return l;
}

// A crossing of the middle level: its time in points and its direction.
struct Crossing {
    double at;
    bool rising;
};

// The crossings of the middle level, each counted once the trace had been
// beyond the hysteresis band on the other side (so noise at the middle
// makes no extra crossings, and rising and falling ones alternate).
std::vector<Crossing> crossings(const Record& r, double mid, double hysteresis) {
    std::vector<Crossing> at;
    bool armed_up = false, armed_down = false;
    for (size_t k = 0; k < r.wide.size(); ++k) {
        const double v = r.level(k);
        if (v < mid - hysteresis) armed_up = true;
        if (v > mid + hysteresis) armed_down = true;
        if (k == 0) continue;
        const double a = r.level(k - 1);
        const bool up = armed_up && a < mid && v >= mid;
        const bool down = armed_down && a >= mid && v < mid;
        if (!up && !down) continue;
        at.push_back({static_cast<double>(k - 1) + (mid - a) / (v - a), up});
        (up ? armed_up : armed_down) = false;
    }
    return at;
}

// The period in points: a whole cycle is a high half and a low half, from
// one crossing to the next of the same direction. With cycles from both
// directions, the ones that span the longer part of the record decide
// (rising ones when they span as much). Nothing without a whole cycle: one
// half alone says nothing of a waveform that is not symmetric.
std::optional<double> period_points(const std::vector<Crossing>& x) {
    std::optional<double> best;
    double best_span = 0;
    for (bool rising : {true, false}) {
        std::optional<double> first, last;
        int cycles = -1;
        for (const Crossing& c : x) {
            if (c.rising != rising) continue;
            if (!first) first = c.at;
            last = c.at;
            ++cycles;
        }
        if (cycles < 1) continue;
        const double span = *last - *first;
        if (!best || span > best_span) {
            best = span / cycles;
            best_span = span;
        }
    }
    return best;
}

}  // namespace

Measured measure(const Record& r, MeasType type, bool histogram) {
    Measured m;
    if (r.empty()) {
        m.event = 2200;
        m.text = "Measurement error, No waveform to measure";
        return m;
    }
    const double vpl = r.volts_per_level();
    const Levels l = levels_of(r, histogram);
    double sum = 0;
    for (size_t k = 0; k < r.wide.size(); ++k) sum += r.level(k);
    const double mean = sum / static_cast<double>(r.wide.size());
    switch (type) {
        case MeasType::Amplitude: m.value = (l.top - l.base) * vpl; break;
        case MeasType::Pk2Pk: m.value = (l.max - l.min) * vpl; break;
        case MeasType::Mean: m.value = r.volts(mean); break;
        case MeasType::Maximum: m.value = r.volts(l.max); break;
        case MeasType::Minimum: m.value = r.volts(l.min); break;
        case MeasType::High: m.value = r.volts(l.top); break;
        case MeasType::Low: m.value = r.volts(l.base); break;
        case MeasType::Rms: {
            double sq = 0;
            for (size_t k = 0; k < r.wide.size(); ++k) sq += (r.level(k) - mean) * (r.level(k) - mean);
            m.value = std::sqrt(sq / static_cast<double>(r.wide.size())) * vpl;
            break;
        }
        case MeasType::Frequency:
        case MeasType::Period: {
            const double amp = l.top - l.base;
            const std::optional<double> points =
                amp < 1 ? std::nullopt
                        : period_points(crossings(r, (l.top + l.base) / 2, std::max(0.05 * amp, 0.5)));
            if (!points || !(*points > 0)) {
                m.event = 2202;
                m.text = "Measurement error, No period found";
                return m;
            }
            const double period = *points * r.xincr;
            m.value = type == MeasType::Period ? period : 1 / period;
            break;
        }
    }
    return m;
}

}  // namespace sim
