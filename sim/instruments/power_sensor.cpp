#include "sim/instruments/power_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/instruments/signal_measure.h"

namespace sim {

namespace {

struct Point {
    double hz, percent;
};
// HP 8482A-type calibration factors (typical label values).
constexpr Point kLabel[] = {
    {100e3, 97.9}, {300e3, 98.9}, {1e6, 99.4},  {3e6, 99.5}, {10e6, 99.6}, {30e6, 99.5},
    {100e6, 99.3}, {300e6, 98.6}, {1e9, 98.1},  {2e9, 97.2}, {3e9, 96.5},  {4.2e9, 95.2},
};
// The meter's own: zero offset up to 0.5 uW, gain error up to 1 % before a
// calibration and 0.1 % after, noise 0.02 uW plus 0.1 % of the reading.
constexpr double kZero = 0.5e-6, kGain = 0.01, kGainCal = 0.001;
constexpr double kNoiseW = 0.02e-6, kNoiseRel = 0.001;

}  // namespace

PowerSensor::PowerSensor(Twin& owner, std::string_view port) : owner_(owner), term_(owner.terminal(port)) {
    zero_w_ = owner.random_within(kZero);
    gain_err_ = owner.random_within(kGain);
    label_err_ = owner.random_within(0.003);
    if (term_ != SignalNet::kNone) owner.net()->set_load(term_, 50.0, 2e-12);
}

double PowerSensor::label_factor(double f) {
    if (f <= 0) f = kLabel[0].hz;  // DC and slow signals: as at the lowest point
    if (f < kLabel[0].hz || f > kLabel[std::size(kLabel) - 1].hz) return 0;
    for (size_t i = 1; i < std::size(kLabel); ++i) {
        if (f > kLabel[i].hz) continue;
        const double x = std::log(f / kLabel[i - 1].hz) / std::log(kLabel[i].hz / kLabel[i - 1].hz);
        return kLabel[i - 1].percent + (kLabel[i].percent - kLabel[i - 1].percent) * x;
    }
    return kLabel[std::size(kLabel) - 1].percent;
}

double PowerSensor::efficiency(double f) const {
    const double label = label_factor(f);
    // Beyond its band the sensor falls off quickly.
    if (label == 0) return f > 4.2e9 ? 0.95 * std::exp(-(f - 4.2e9) / 1e9) : 0.98;
    return label / 100 * (1 + label_err_);
}

double PowerSensor::read(double applied_factor_percent) {
    double w = 0;
    if (term_ != SignalNet::kNone) {
        const Signal& s = owner_.net()->signal_at(term_);
        w = sensed_power(
            s, 50.0, [](double f, const void* self) { return static_cast<const PowerSensor*>(self)->efficiency(f); },
            this);
    }
    w = w * (1 + gain_err_) + zero_w_;
    w += owner_.random_gauss(kNoiseW + kNoiseRel * std::fabs(w));
    return applied_factor_percent > 0 ? w / (applied_factor_percent / 100) : w;
}

std::string PowerSensor::reply_text(double applied_factor_percent, bool dbm, bool with_sign) {
    const double w = std::max(read(applied_factor_percent), 1e-12);
    char b[32];
    std::snprintf(b, sizeof b, with_sign ? "%+.4E\r\n" : "%.4E\r\n", dbm ? 10 * std::log10(w / 1e-3) : w);
    return b;
}

void PowerSensor::zero() { zero_w_ = owner_.random_within(kNoiseW); }

void PowerSensor::calibrate() { gain_err_ = owner_.random_within(kGainCal); }

}  // namespace sim
