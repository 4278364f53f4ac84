// The unit's period and frequency measurement on records made here: a whole
// cycle from either direction of crossing, never half of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "sim/vdx540/measure.h"

namespace {

// A 500-point record of levels wave(k) (k the 0-based point), 1 ns a point,
// as the converter gives them (whole codes).
sim::Record record_of(const std::function<double(double)>& wave, int points = 500) {
    sim::Record r;
    r.vertical.volts = 0.1;
    r.xincr = 1e-9;
    r.length = points;
    for (int k = 0; k < points; ++k) {
        const double code = std::clamp(std::round(wave(k)), -128.0, 127.0);
        r.wide.push_back(static_cast<int16_t>(code * 256));
    }
    return r;
}

// A sine of 80 levels peak, `period` points long, rising through the middle
// at point `rise_at`.
std::function<double(double)> sine(double period, double rise_at) {
    return [=](double k) { return 80 * std::sin(2 * M_PI * (k - rise_at) / period); };
}

// A pulse train high for `duty` of each `period` points, rising at `rise_at`
// (edges two points long).
std::function<double(double)> pulses(double period, double duty, double rise_at) {
    return [=](double k) {
        // The time since the latest rising 50 % point, from -1 point on.
        double u = std::fmod(k - rise_at + 1, period);
        if (u < 0) u += period;
        u -= 1;
        auto edge = [](double x) { return std::clamp(x / 2 + 0.5, 0.0, 1.0); };
        return -60 + 120 * std::min(edge(u), edge(duty * period - u));
    };
}

TEST(Measure, PeriodFromAWholeCycleOfEitherDirection) {
    struct Case {
        const char* what;
        std::function<double(double)> wave;
        double period;  // points; 0: no period in the record
    };
    const Case cases[] = {
        // 1.5 periods with the trigger at the middle: falling, rising,
        // falling -- one rising crossing only.
        {"1.5 sine periods, falling-rising-falling", sine(333.3, 250), 333.3},
        {"1.5 sine periods, rising-falling-rising", sine(333.3, 50), 333.3},
        // Not symmetric: twice a half would read 0.5 or 1.5 of the period.
        {"a 25 % pulse, falling-rising-falling", pulses(300, 0.25, 250), 300},
        {"a 75 % pulse, rising-falling-rising", pulses(300, 0.75, 60), 300},
        {"many sine periods", sine(41.7, 10), 41.7},
        // Only a rising and a falling crossing: half a cycle is no period.
        {"a sine, rising then falling", sine(700, 100), 0},
        {"one pulse", pulses(1000, 0.3, 100), 0},
        {"a flat trace", [](double) { return 12.0; }, 0},
        // Wobbling by a level about the middle is no crossing at all.
        {"a trace that wobbles by one level", [](double k) { return std::fmod(k, 2) < 1 ? 0.0 : 1.0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::Record r = record_of(c.wave);
        const sim::Measured p = sim::measure(r, sim::MeasType::Period, false);
        const sim::Measured f = sim::measure(r, sim::MeasType::Frequency, true);
        if (c.period == 0) {
            EXPECT_EQ(p.event, 2202);
            EXPECT_EQ(f.event, 2202);
            EXPECT_EQ(p.value, 9.9e37);
            EXPECT_EQ(f.value, 9.9e37);
            continue;
        }
        ASSERT_TRUE(p.ok()) << p.text;
        ASSERT_TRUE(f.ok()) << f.text;
        EXPECT_NEAR(p.value, c.period * 1e-9, c.period * 1e-9 * 3e-3);
        EXPECT_NEAR(f.value, 1 / (c.period * 1e-9), 1 / (c.period * 1e-9) * 3e-3);
    }
}

}  // namespace
