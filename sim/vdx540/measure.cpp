#include "sim/vdx540/measure.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// The times (in points) of the rising crossings of the middle level.
std::vector<double> rising_crossings(const Record& r, double mid, double hysteresis) {
    std::vector<double> at;
    bool armed = false;
    for (size_t k = 0; k < r.wide.size(); ++k) {
        const double v = r.level(k);
        if (v < mid - hysteresis) armed = true;
        if (armed && k > 0 && v >= mid && r.level(k - 1) < mid) {
            const double a = r.level(k - 1);
            at.push_back(static_cast<double>(k - 1) + (mid - a) / (v - a));
            armed = false;
        }
    }
    return at;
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
            const std::vector<double> x = rising_crossings(r, (l.top + l.base) / 2, std::max(0.05 * amp, 0.5));
            if (amp < 1 || x.size() < 2) {
                m.event = 2202;
                m.text = "Measurement error, No period found";
                return m;
            }
            const double period = (x.back() - x.front()) / static_cast<double>(x.size() - 1) * r.xincr;
            m.value = type == MeasType::Period ? period : 1 / period;
            break;
        }
    }
    return m;
}

}  // namespace sim
