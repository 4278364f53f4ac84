#include "testlib/sine_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "executive/os_err.h"
#include "testlib/analysis_fixtures.h"
#include "testlib/testmalloc.h"

namespace {

using fixtures::make_sine;
using fixtures::reference_fit;
using fixtures::Sine;

class SineFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        free_test_memory();
        clear_error();
    }
    void TearDown() override { free_test_memory(); }

    static SineFit prepared(const std::vector<int16_t>& y) {
        SineFit rec;
        rec.points = static_cast<int32_t>(y.size());
        for (int16_t v : y) {
            rec.sum += v;
            rec.sum_squares += static_cast<double>(v) * v;
        }
        return rec;
    }
    // Takes blocks until only `left` more fit in the test memory list.
    static void fill_memory_list(int left) {
        for (int i = 0; i < kTestMemMax - left; ++i) ASSERT_NE(testmalloc(4), nullptr);
    }
};

struct Record {
    Sine sine;
    double fit_at;  // frequency of the three-parameter fit
};

const Record kRecords[] = {
    {{1000, 10.0, 100.0, 30.0, 5.0, 0.0, 8, 1}, 10.0},              // whole cycles
    {{1000, 37.37, 120.0, 200.0, -3.3, 1.0, 8, 2}, 37.37},          // fractional, noisy
    {{500, 3.0, 50.0, 90.0, 0.0, 0.0, 8, 3}, 3.0},                  // few cycles
    {{10000, 1234.567, 30000.0, 350.0, 100.0, 3.0, 16, 4}, 1234.567},
    {{1024, 511.5, 100.0, 10.0, 0.0, 0.0, 8, 5}, 511.5},            // half a cycle below Nyquist
    {{1000, 1.3, 100.0, 45.0, 20.0, 0.5, 8, 6}, 1.3},               // low frequency
    {{1000, 10.0, 100.0, 30.0, 5.0, 0.0, 8, 1}, 1010.0},            // aliased by one sampling band
    {{1000, 37.37, 120.0, 200.0, -3.3, 1.0, 8, 2}, 37.2},           // off the signal's frequency
    {{65536, 4321.1, 20000.0, 123.0, -50.0, 2.0, 16, 7}, 4321.1},
};

TEST_F(SineFitTest, ThreeParameterFitMatchesDirectLeastSquares) {
    for (const Record& r : kRecords) {
        SCOPED_TRACE("N = " + std::to_string(r.sine.n) + ", t = " + std::to_string(r.fit_at));
        const auto y = make_sine(r.sine);
        SineFit rec = prepared(y);
        double residual = -1.0;
        ASSERT_EQ(sine_fit3(r.fit_at, y.data(), &residual, &rec), 0);
        const auto ref = reference_fit(y, r.fit_at);
        const double scale = r.sine.amplitude;
        EXPECT_NEAR(rec.offset, ref.c, 1e-8 * scale);
        EXPECT_NEAR(rec.cos_coef, ref.a, 1e-8 * scale);
        EXPECT_NEAR(rec.sin_coef, ref.b, 1e-8 * scale);
        EXPECT_NEAR(residual, ref.residual, 1e-10 * rec.sum_squares + 1e-9);
        EXPECT_GE(rec.cond, 1.0);
        EXPECT_LE(rec.cond, 1e7);
    }
}

TEST_F(SineFitTest, FrequenciesNearZeroOrNyquistFailWithTheirText) {
    struct Case {
        int n;
        double guess;
        const char* text;
    } cases[] = {
        {1000, 0.01, "CHK_FIT: Freq too close to 0 or nyquist: F = 0.010000 (Cond = 0)"},
        {1000, 500.0, "CHK_FIT: Freq too close to 0 or nyquist: F = 500.000000 (Cond = 0)"},
        {1000, 499.9999, "CHK_FIT: Freq too close to 0 or nyquist: F = 499.999900 (Cond = 0)"},
        {1000, 1000.005, "CHK_FIT: Freq too close to 0 or nyquist: F = 0.005000 (Cond = 0)"},
        {1000, 1500.0, "CHK_FIT: Freq too close to 0 or nyquist: F = 500.000000 (Cond = 0)"},
        {1001, 500.5, "CHK_FIT: Freq too close to 0 or nyquist: F = 500.500000 (Cond = 0)"},
    };
    const auto y = make_sine({1000, 10.0, 100.0, 0.0, 0.0, 0.0, 8, 1});
    std::vector<int16_t> y1001(y);
    y1001.push_back(0);
    for (const Case& c : cases) {
        SineFit rec;
        rec.points = c.n;
        rec.offset = rec.cos_coef = rec.sin_coef = 7.0;
        double m = 0, p = 0;
        clear_error();
        EXPECT_EQ(sine_fit(&rec, &m, &p, c.n == 1001 ? y1001.data() : y.data(), c.guess), -1) << c.guess;
        EXPECT_EQ(last_error(), c.text);
        EXPECT_EQ(rec.frequency, 0.0);
        EXPECT_EQ(rec.offset, 0.0);
        EXPECT_EQ(rec.cos_coef, 0.0);
        EXPECT_EQ(rec.sin_coef, 0.0);
        EXPECT_EQ(rec.residual, 0.0);
    }
}

TEST_F(SineFitTest, UndefinedFoldedFrequencyFails) {
    // No points, or a frequency that is not a number: the folded frequency
    // is undefined, and the fit must fail instead of returning NaN as a fit.
    const auto y = make_sine({1000, 10.0, 100.0, 0.0, 0.0, 0.0, 8, 1});
    struct Case {
        int n;
        double guess;
    } cases[] = {{0, 3.0}, {1000, std::nan("")}, {1000, HUGE_VAL}};
    for (const Case& c : cases) {
        SineFit rec;
        rec.points = c.n;
        double m = 0, p = 0;
        clear_error();
        EXPECT_EQ(sine_fit(&rec, &m, &p, y.data(), c.guess), -1) << c.n << " " << c.guess;
        EXPECT_EQ(last_error().rfind("CHK_FIT: Freq too close to 0 or nyquist: F = ", 0), 0u) << last_error();
        EXPECT_NE(last_error().find("nan"), std::string::npos) << last_error();
        EXPECT_EQ(rec.frequency, 0.0);
        EXPECT_EQ(rec.cos_coef, 0.0);
        EXPECT_EQ(rec.sin_coef, 0.0);
        EXPECT_EQ(rec.residual, 0.0);
    }
}

TEST_F(SineFitTest, IllConditionedNormalEquationsFail) {
    // Just outside the 0.022-cycle band of a 4-point record the cos column is
    // almost the constant one: the matrix is built and its condition stops
    // the fit.
    const int16_t y[4] = {10, 12, 9, 11};
    SineFit rec;
    rec.points = 4;
    double m = 0, p = 0;
    ASSERT_EQ(sine_fit(&rec, &m, &p, y, 0.0221), -1);
    EXPECT_GT(rec.cond, 1e7);
    char text[128];
    std::snprintf(text, sizeof text, "CHK_FIT: Freq too close to 0 or nyquist: F = 0.022100 (Cond = %g)", rec.cond);
    EXPECT_EQ(last_error(), text);
    EXPECT_EQ(rec.frequency, 0.0);
    EXPECT_EQ(rec.residual, 0.0);
    EXPECT_EQ(CHK_FIT(0, 0.5, 5.0), 0);  // a good fit posts nothing
    EXPECT_EQ(last_error(), text);
}

TEST_F(SineFitTest, SpectralEstimateUsesTheLargestPowerOfTwoOfPoints) {
    // 16 cycles of 32 points fill a 512-point transform exactly; a record of
    // 1000 such points is analysed with 512 points (peak magnitude A 512/2),
    // one of 1024 with all 1024 (A 1024/2).
    for (int n : {1000, 1024}) {
        const int s = n == 1000 ? 512 : 1024;
        const auto y = make_sine({n, n / 32.0, 100.0, 0.0, 0.0, 0.0, 8, 1});
        double step = 0, mag = 0, phase = 0;
        const double m = FIT_LO(n, y.data(), &step, &mag, &phase);
        EXPECT_NEAR(m, n / 32.0, 0.01) << n;
        EXPECT_NEAR(mag, 100.0 * s / 2, 0.01 * 100.0 * s / 2) << n;
    }
}

TEST_F(SineFitTest, SpectralEstimateAndInitialStep) {
    struct Case {
        int n;
        double cycles;
        double tolerance;  // of the estimate, cycles
    } cases[] = {
        {1024, 10.0, 0.001}, {1024, 10.3, 0.05}, {1000, 37.37, 0.05}, {10000, 1234.567, 0.05},
        {500, 3.3, 0.3},     {1000, 1.4, 0.3},   {4096, 2000.25, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        const auto y = make_sine({c.n, c.cycles, 100.0, 60.0, 2.0, 0.0, 8, 1});
        double step = 0, mag = 0, phase = 0;
        const double m = FIT_LO(c.n, y.data(), &step, &mag, &phase);
        EXPECT_NEAR(m, c.cycles, c.tolerance);
        EXPECT_GE(step, 0.00199);
        EXPECT_LE(step, 0.5);
        if (c.cycles == 10.0) {
            EXPECT_EQ(step, 0.00199);  // whole cycles: no fraction to search
        } else if (c.cycles == 1.4) {
            EXPECT_EQ(step, 0.5);  // 0.4 cycles off over 1.4 from the edge
        } else {
            int s = 1;
            while (s * 2 <= c.n) s *= 2;
            const double frac = std::fabs(m - std::trunc(m + 0.5));
            EXPECT_NEAR(step, std::clamp(frac / std::fmin(m, s / 2 - m) * c.n / s, 0.00199, 0.5), 1e-12);
        }
    }
    // Every block the estimate took was given back.
    for (int i = 0; i < kTestMemMax; ++i) ASSERT_NE(testmalloc(4), nullptr);
}

TEST_F(SineFitTest, SpectralEstimateAtTheEdgesOfTheBand) {
    // Three points take a 2-point transform: the bin above the peak is the
    // constant term again (cleared), so the estimate is the peak bin itself.
    // A whole-cycle sine at the Nyquist frequency of an 8-point record has no
    // room to search (0 cycles off over 0 from the edge).
    struct Case {
        std::vector<int16_t> y;
        double estimate, step;
    } cases[] = {
        {{0, 100, 0}, 1.5, 0.00199},
        {{100, -100, 100, -100, 100, -100, 100, -100}, 4.0, 0.00199},
    };
    for (const Case& c : cases) {
        double step = -1, mag = 0, phase = 0;
        EXPECT_NEAR(FIT_LO(static_cast<int>(c.y.size()), c.y.data(), &step, &mag, &phase), c.estimate, 1e-6)
            << c.y.size();
        EXPECT_EQ(step, c.step) << c.y.size();
        EXPECT_NEAR(mag, 100.0 * (c.y.size() == 3 ? 1 : 8), 1e-3) << c.y.size();
    }
}

TEST_F(SineFitTest, SpectralEstimateFailures) {
    double step = 0, mag = 0, phase = 0;
    const std::vector<int16_t> flat(1000, 42);
    EXPECT_EQ(FIT_LO(1000, flat.data(), &step, &mag, &phase), -1.0);
    EXPECT_EQ(last_error(), "FIT_LO: No peak in spectrum");
    EXPECT_EQ(FIT_LO(1, flat.data(), &step, &mag, &phase), -1.0);
    EXPECT_EQ(FIT_LO(0, flat.data(), &step, &mag, &phase), -1.0);

    const auto y = make_sine({1000, 10.0, 100.0, 0.0, 0.0, 0.0, 8, 1});
    fill_memory_list(1);
    EXPECT_EQ(FIT_LO(1000, y.data(), &step, &mag, &phase), -1.0);
    EXPECT_EQ(last_error(), "FIT_LO: No memory for fft_comp");
    ASSERT_NE(testmalloc(4), nullptr);  // the real array was given back
    EXPECT_EQ(FIT_LO(1000, y.data(), &step, &mag, &phase), -1.0);
    EXPECT_EQ(last_error(), "FIT_LO: No memory for fft_real");

    SineFit rec;
    rec.points = 1000;
    EXPECT_EQ(sine_fit(&rec, &mag, &phase, y.data(), -1.0), -1);
    EXPECT_EQ(last_error(), "FIT_LO: No memory for fft_real");
}

TEST_F(SineFitTest, AGivenFrequencyIsUsedWithoutEstimate) {
    // With the memory list full the spectral estimate cannot run, so success
    // shows it was not used.
    const Sine sine{1000, 3.0, 80.0, 250.0, 1.5, 0.7, 8, 9};
    const auto y = make_sine(sine);
    fill_memory_list(0);
    SineFit rec;
    rec.points = 1000;
    double m = 0, p = 0;
    ASSERT_EQ(sine_fit(&rec, &m, &p, y.data(), 3.0), 0);
    EXPECT_EQ(rec.frequency, 3.0);
    const auto ref = reference_fit(y, 3.0);
    EXPECT_NEAR(m, std::hypot(ref.a, ref.b), 1e-8);
    EXPECT_NEAR(p, 250.0, 0.5);
    EXPECT_NEAR(rec.offset, ref.c, 1e-8);
    EXPECT_NEAR(rec.residual, ref.residual, 1e-8);
}

TEST_F(SineFitTest, EstimatedFrequencyMinimisesTheResidual) {
    const Sine sines[] = {
        {1000, 10.0, 100.0, 30.0, 5.0, 0.0, 8, 1},     {1000, 37.37, 120.0, 200.0, -3.3, 1.0, 8, 2},
        {500, 3.3, 50.0, 0.0, 0.0, 0.5, 8, 3},         {10000, 1234.567, 30000.0, 350.0, 100.0, 3.0, 16, 4},
        {1024, 400.2, 127.0, 123.0, 0.0, 0.0, 8, 5},   {1000, 1.4, 100.0, 300.0, -10.0, 0.3, 8, 6},
    };
    for (const Sine& s : sines) {
        SCOPED_TRACE(s.cycles);
        const auto y = make_sine(s);
        for (double guess : {0.0, -1.0}) {
            SineFit rec;
            rec.points = s.n;
            double m = 0, p = 0;
            ASSERT_EQ(sine_fit(&rec, &m, &p, y.data(), guess), 0);
            const double best = fixtures::reference_frequency(y, s.cycles - 0.01, s.cycles + 0.01);
            const auto ref = reference_fit(y, best);
            EXPECT_NEAR(rec.frequency, best, 2e-5);
            EXPECT_LE(rec.residual, ref.residual * (1 + 1e-6) + 1e-6);
            EXPECT_NEAR(m, std::hypot(ref.a, ref.b), 1e-3 * s.amplitude);
            double ref_phase = std::atan2(ref.b, ref.a) * 180.0 / fixtures::kPi;
            if (ref_phase < 0) ref_phase += 360.0;
            EXPECT_NEAR(std::remainder(p - ref_phase, 360.0), 0.0, 0.05);
            EXPECT_GE(p, 0.0);
            EXPECT_LT(p, 360.0);
        }
    }
}

TEST_F(SineFitTest, SearchWalksToTheMinimumFromEitherSide) {
    // Starting 0.4 cycles below or above with the smallest initial step, the
    // search has to walk (doubling its step) before it narrows down.
    const Sine sine{1000, 37.37, 120.0, 200.0, -3.3, 1.0, 8, 2};
    const auto y = make_sine(sine);
    const double best = fixtures::reference_frequency(y, 37.36, 37.38);
    for (double start : {36.97, 37.77, 37.37}) {
        SineFit rec = prepared(y);
        rec.frequency = start;
        const double f = freq_search(0.00199, &rec, y.data());
        EXPECT_NEAR(f, best, 2e-5) << start;
    }
    // A walk that runs into the band around zero fails with the fit's text.
    const auto low = make_sine({1000, 0.01, 100.0, 90.0, 0.0, 0.0, 8, 1});
    SineFit rec = prepared(low);
    rec.frequency = 0.06;
    EXPECT_EQ(freq_search(0.005, &rec, low.data()), -1.0);
    EXPECT_EQ(last_error().rfind("CHK_FIT: Freq too close to 0 or nyquist: F = ", 0), 0u);
}

}  // namespace
