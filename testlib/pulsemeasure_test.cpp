#include "testlib/pulsemeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "executive/os_err.h"
#include "testlib/testmalloc.h"

namespace {

constexpr double kYmu = 1e-5;  // volts per count
constexpr double kXin = 1e-9;  // seconds per point

class PulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        free_test_memory();
        clear_error();
    }
    void TearDown() override { free_test_memory(); }
};

// A step sampled from a continuous response r(t) (0 before, 1 at the end):
// base + span r((k - start) xin), rounded to counts.
std::vector<int16_t> sampled(int n, int start, double base, double span, const std::function<double(double)>& r) {
    std::vector<int16_t> y(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double t = (k - start) * kXin;
        y[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(base + span * (t < 0 ? 0.0 : r(t))));
    }
    return y;
}

// 10 % to 90 % time of a continuous rising response, by bisection on the
// first crossing of each level.
double true_rise(const std::function<double(double)>& r, double t_max) {
    auto crossing = [&](double level) {
        double t = 0.0;
        const double dt = t_max / 100000.0;
        while (r(t) < level) t += dt;
        double lo = t - dt, hi = t;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2.0;
            (r(mid) < level ? lo : hi) = mid;
        }
        return hi;
    };
    return crossing(0.9) - crossing(0.1);
}

// Counts: `lead` points of base, then the listed points, then `tail` points of
// the top.
std::vector<int16_t> shaped(int lead, int base, std::vector<int16_t> middle, int tail, int top) {
    std::vector<int16_t> y(static_cast<size_t>(lead), static_cast<int16_t>(base));
    y.insert(y.end(), middle.begin(), middle.end());
    y.insert(y.end(), static_cast<size_t>(tail), static_cast<int16_t>(top));
    return y;
}

std::vector<int16_t> ramp_then(std::vector<int16_t> after) {
    std::vector<int16_t> m;
    for (int v = 110; v <= 990; v += 110) m.push_back(static_cast<int16_t>(v));
    m.insert(m.end(), after.begin(), after.end());
    return m;
}

TEST_F(PulseTest, OnePoleStep) {
    // 10 % to 90 % in tau ln 9, about 220 points: the chord through the
    // sampled points next to the levels is within a point of it.
    const double tau = 100e-9;
    auto r = [&](double t) { return 1.0 - std::exp(-t / tau); };
    auto y = sampled(2000, 200, -15000, 30000, r);
    PulseResult out;
    ASSERT_EQ(pulse_parameters(y.data(), 2000, 128, &out, 1e-6, 50e-9, 2, kYmu, kXin), 0);
    const double rise = tau * std::log(9.0);
    EXPECT_NEAR(out.rise_time, std::sqrt(rise * rise - 50e-9 * 50e-9), 1.5 * kXin);
    EXPECT_NEAR(out.top, 15000 * kYmu, 128 * kYmu);
    EXPECT_NEAR(out.base, -15000 * kYmu, 128 * kYmu);
    EXPECT_NEAR(out.level10, out.base + 0.1 * (out.top - out.base), 1e-12);
    EXPECT_NEAR(out.level90, out.base + 0.9 * (out.top - out.base), 1e-12);
    EXPECT_LT(out.positive_aberration, 0.5);  // no overshoot
    EXPECT_GT(out.negative_aberration, 1.0);  // the window opens before the top is reached
    EXPECT_LT(out.negative_aberration, 10.0);
    // Above 10 % from tau ln(10/9) after the start to the end of the record.
    EXPECT_NEAR(out.duration, (1800 - tau * std::log(10.0 / 9.0) / kXin) * kXin, 2 * kXin);
    // The caller's record is left sorted.
    EXPECT_TRUE(std::is_sorted(y.begin(), y.end()));
}

TEST_F(PulseTest, SecondOrderStepOvershoot) {
    // Damping 0.5: overshoot exp(-pi z / sqrt(1 - z^2)) = 16.3 %, first
    // undershoot its square, 2.66 %.
    const double z = 0.5, wn = 0.05 / kXin, wd = wn * std::sqrt(1 - z * z);
    auto r = [&](double t) {
        return 1.0 - std::exp(-z * wn * t) * (std::cos(wd * t) + z / std::sqrt(1 - z * z) * std::sin(wd * t));
    };
    auto y = sampled(2000, 200, -12000, 24000, r);
    PulseResult out;
    ASSERT_EQ(pulse_parameters(y.data(), 2000, 128, &out, 1e-6, 0.0, 2, kYmu, kXin), 0);
    const double overshoot = 100.0 * std::exp(-M_PI * z / std::sqrt(1 - z * z));
    EXPECT_NEAR(out.positive_aberration, overshoot, 0.5);
    EXPECT_NEAR(out.negative_aberration, overshoot * overshoot / 100.0, 0.5);
    EXPECT_NEAR(out.rise_time, true_rise(r, 200 * kXin), 0.05 * out.rise_time);
}

TEST_F(PulseTest, AberrationSignsFromExactLevels) {
    // Base 0 and top 1000 counts (bin width 1: the levels are the windows'
    // first values), a nine-point ramp to 990, then 15 points above or below
    // the top before it settles; a 10-point aberration window.
    struct Case {
        int16_t after_ramp;
        double positive, negative;
    } cases[] = {
        {1100, 10.0, -10.0},  // all above the top: the negative one is negative
        {950, 0.0, 5.0},      // all below the top: no positive aberration
    };
    for (const Case& c : cases) {
        auto y = shaped(300, 0, ramp_then(std::vector<int16_t>(15, c.after_ramp)), 676, 1000);
        PulseResult out;
        ASSERT_EQ(pulse_parameters(y.data(), 1000, 1, &out, 10e-9, 0.0, 2, 1e-3, kXin), 0);
        EXPECT_DOUBLE_EQ(out.top, 1.0);
        EXPECT_DOUBLE_EQ(out.base, 0.0);
        EXPECT_NEAR(out.positive_aberration, c.positive, 1e-9);
        EXPECT_NEAR(out.negative_aberration, c.negative, 1e-9);
        // I = 300 (110 counts), Q = 307 (880): 800 counts over (440 - 55)
        // half counts across 7 points.
        EXPECT_NEAR(out.rise_time, 800.0 / 385.0 * 7.0 * kXin / 2.0, 1e-15);
        EXPECT_NEAR(out.duration, 700 * kXin, 1e-15);
    }
}

TEST_F(PulseTest, DataTouchingTheRangeLimitsFails) {
    struct Case {
        int width, base, top;
        int16_t poke;  // value written into the base, 0 for none
        int result;
    } cases[] = {
        {1, -126, 126, 0, 0},        {1, -126, 126, -127, -1}, {1, -126, 126, 127, -1},
        {2, -32511, 32511, 0, 0},    {2, -32511, 32511, -32512, -1},
        {2, -32511, 32511, 32512, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poke);
        std::vector<int16_t> ramp;
        for (int k = 1; k <= 9; ++k) ramp.push_back(static_cast<int16_t>(c.base + (c.top - c.base) * k / 10));
        auto y = shaped(300, c.base, ramp, 691, c.top);
        if (c.poke) y[100] = c.poke;
        PulseResult out;
        clear_error();
        EXPECT_EQ(pulse_parameters(y.data(), 1000, 1, &out, 10e-9, 0.0, c.width, kYmu, kXin), c.result);
        if (c.result) {
            EXPECT_EQ(last_error(), "TEST ERROR(pulsemeasure) DATA OUT OF RANGE ");
        }
        EXPECT_TRUE(std::is_sorted(y.begin(), y.end()));
    }
}

TEST_F(PulseTest, RecordsTooShortForAStep) {
    // One point is range-checked like any record before it is found to hold
    // no levels; an empty record has nothing to check.
    struct Case {
        std::vector<int16_t> y;
        const char* text;
    } cases[] = {
        {{32600}, "TEST ERROR(pulsemeasure) DATA OUT OF RANGE "},
        {{-32512}, "TEST ERROR(pulsemeasure) DATA OUT OF RANGE "},
        {{500}, "TEST ERROR (pulsemeasure) No Top or Base Level"},
        {{}, "TEST ERROR (pulsemeasure) No Top or Base Level"},
    };
    for (Case& c : cases) {
        PulseResult out;
        clear_error();
        EXPECT_EQ(pulse_parameters(c.y.data(), static_cast<int>(c.y.size()), 128, &out, 10e-9, 0.0, 2, kYmu, kXin),
                  -1);
        EXPECT_EQ(last_error(), c.text) << c.y.size();
    }
    for (int i = 0; i < kTestMemMax; ++i) ASSERT_NE(testmalloc(4), nullptr);
}

TEST_F(PulseTest, UndefinedStepsFailWithTheirText) {
    struct Case {
        const char* what;
        std::vector<int16_t> y;
        int bw;
        double dmax, tsys, ymu;
        const char* text;
    } cases[] = {
        {"a jump from one point to the next", shaped(500, 0, {10, 10}, 498, 1000), 1, 10e-9, 0.0, 1e-3,
         "TEST ERROR (pulsemeasure) Rise Time Error"},
        // 10 % at 100.5 counts: I at the dip to 100, Q at 101, the same
        // half count, so the slope would be a division by zero.
        {"a rise of one count across the 10 % level", shaped(300, 0, {101, 100, 101}, 697, 1005), 1, 10e-9, 0.0,
         1e-3, "TEST ERROR (pulsemeasure) Rise Time Error"},
        {"a flat record", std::vector<int16_t>(1000, 300), 1, 10e-9, 0.0, 1e-3,
         "TEST ERROR (pulsemeasure) No Top or Base Level"},
        {"only the first point and the 10 % crossing reach the top",
         [] {
             std::vector<int16_t> y{1000};
             y.insert(y.end(), 99, -2000);
             y.push_back(1000);
             y.insert(y.end(), 2, -1000);
             y.insert(y.end(), 200, 400);
             return y;
         }(),
         700, 10e-9, 0.0, 1e-3, "TEST ERROR (pulsemeasure) Step Never Reaches 90%"},
        {"a rise below the system's", shaped(300, 0, ramp_then({}), 691, 1000), 1, 10e-9, 10e-9, 1e-3,
         "TEST ERROR (pulsemeasure) Rise Time Below System Rise Time"},
        {"no aberration window", shaped(300, 0, ramp_then({}), 691, 1000), 1, 0.0, 0.0, 1e-3,
         "TEST ERROR (pulsemeasure) No Aberration Window"},
        {"the record ends before it settles",
         // The top level's two points come first; the step ends at 96 %.
         [] {
             std::vector<int16_t> y = shaped(2, 1000, std::vector<int16_t>(298, 0), 0, 0);
             for (int v = 100; v <= 800; v += 100) y.push_back(static_cast<int16_t>(v));
             y.push_back(950);
             y.push_back(960);
             return y;
         }(),
         1, 10e-9, 0.0, 1e-3, "TEST ERROR (pulsemeasure) No Aberration Window"},
        {"no volts per count", shaped(300, 0, ramp_then({}), 691, 1000), 1, 10e-9, 0.0, 0.0,
         "TEST ERROR (pulsemeasure) Bad Preamble Scale"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        PulseResult out;
        clear_error();
        EXPECT_EQ(pulse_parameters(c.y.data(), static_cast<int>(c.y.size()), c.bw, &out, c.dmax, c.tsys, 2, c.ymu, kXin),
                  -1);
        EXPECT_EQ(last_error(), c.text);
        for (double v : {out.positive_aberration, out.negative_aberration, out.rise_time, out.top, out.base,
                         out.level10, out.level90, out.duration})
            EXPECT_TRUE(std::isfinite(v));
    }
    // The time-ordered copy was given back on every path.
    for (int i = 0; i < kTestMemMax; ++i) ASSERT_NE(testmalloc(4), nullptr);
    auto y = shaped(300, 0, ramp_then({}), 691, 1000);
    PulseResult out;
    EXPECT_EQ(pulse_parameters(y.data(), 1000, 1, &out, 10e-9, 0.0, 2, 1e-3, kXin), -1);
    EXPECT_EQ(last_error(), "TEST ERROR->(testmalloc) TOO MANY POINTERS REQUESTED. MAX = 20");
}

}  // namespace
