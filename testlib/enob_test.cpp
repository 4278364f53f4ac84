#include "testlib/enob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "executive/os_err.h"
#include "testlib/analysis_fixtures.h"
#include "testlib/testmalloc.h"

namespace {

using fixtures::make_sine;
using fixtures::Sine;

class EnobTest : public ::testing::Test {
protected:
    void SetUp() override {
        free_test_memory();
        clear_error();
    }
    void TearDown() override { free_test_memory(); }
};

TEST_F(EnobTest, QuantizedAndNoisySinesGiveTheExpectedBits) {
    // Rounding to whole counts adds an error of variance 1/12 count; Gaussian
    // noise of sigma counts adds sigma^2, so E = b - log2(1 + 12 sigma^2) / 2.
    struct Case {
        int width;
        Sine sine;
    } cases[] = {
        {1, {10000, 37.123, 120.0, 77.0, 0.3, 0.0, 8, 1}},
        {1, {10000, 1234.567, 100.0, 300.0, -4.0, 0.5, 8, 2}},
        {1, {10000, 333.3, 90.0, 10.0, 2.0, 1.0, 8, 3}},
        {1, {1000, 31.7, 100.0, 180.0, 0.0, 2.0, 8, 4}},
        {2, {10000, 37.123, 30000.0, 200.0, 12.0, 0.0, 16, 5}},
        {2, {10000, 2001.01, 25000.0, 45.0, -300.0, 4.0, 16, 6}},
        {2, {65536, 5000.5, 30000.0, 0.0, 0.0, 1.0, 16, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sine.cycles);
        const auto y = make_sine(c.sine);
        EnobResult r;
        r.peak_residual = 99.0;
        ASSERT_EQ(enob_analyze(y.data(), c.sine.n, &r, c.width, -1.0), 0);
        const int b = 8 * c.width;
        const double expected = b - std::log2(1.0 + 12.0 * c.sine.sigma * c.sine.sigma) / 2.0;
        EXPECT_NEAR(r.bits, expected, 0.03 + 2.0 / std::sqrt(c.sine.n));
        EXPECT_NEAR(r.frequency, c.sine.cycles, 1e-3);
        EXPECT_NEAR(r.magnitude, c.sine.amplitude, 0.02 * (1 + c.sine.sigma));
        const double noise_rms = std::sqrt(c.sine.sigma * c.sine.sigma + 1.0 / 12.0);
        const double phase_sd = 57.3 * noise_rms / (c.sine.amplitude * std::sqrt(c.sine.n / 2.0));
        EXPECT_NEAR(std::remainder(r.phase - c.sine.phase_deg, 360.0), 0.0, 5.0 * phase_sd + 1e-3);
        EXPECT_NEAR(r.offset, c.sine.offset, 0.05 * (1 + c.sine.sigma));
        EXPECT_EQ(r.points, c.sine.n);

        // The bits from the residual of an independent fit at the same
        // frequency (the station's residual is the sum of squares less the
        // fitted part, which in 16-bit records keeps about 5 digits), and the
        // SINAD as signal RMS over the noise RMS.
        const auto ref = fixtures::reference_fit(y, r.frequency);
        EXPECT_NEAR(r.bits, b - std::log2(std::sqrt(12.0 * ref.residual / c.sine.n)), c.width == 1 ? 1e-6 : 1e-4);
        const double noise = std::ldexp(1.0, b) / (std::pow(2.0, r.bits) * std::sqrt(12.0));
        EXPECT_NEAR(r.sinad, 20.0 * std::log10((r.magnitude / std::sqrt(2.0)) / noise), 1e-9);
        // Quantization plus noise of a few counts: the worst residual is a
        // handful of counts and never the untouched start value.
        EXPECT_NE(r.peak_residual, 99.0);
        EXPECT_LE(std::fabs(r.peak_residual), 2.0 + 6.0 * c.sine.sigma);
    }
}

TEST_F(EnobTest, EightBitsWhenTheResidualIsOneTwelfthCountPerPoint) {
    // A 60-cycle sine of period 4 in 240 points plus ten +1/-1 pairs four
    // points apart: the pairs are orthogonal to the constant, cos and sin
    // columns, so the residual is exactly their energy, 20 = N / 12.
    std::vector<int16_t> y(240);
    const int16_t period[4] = {100, 0, -100, 0};
    for (int k = 0; k < 240; ++k) y[static_cast<size_t>(k)] = period[k % 4];
    for (int j = 0; j < 10; ++j) {
        y[static_cast<size_t>(8 * j)] += 1;
        y[static_cast<size_t>(8 * j + 4)] -= 1;
    }
    EnobResult r;
    ASSERT_EQ(enob_fit(y.data(), 8, 240, &r, 60.0), 0);
    EXPECT_NEAR(r.bits, 8.0, 1e-9);
    EXPECT_EQ(r.frequency, 60.0);
    EXPECT_NEAR(r.magnitude, 100.0, 1e-9);
}

TEST_F(EnobTest, PeakResidualKeepsTheSignOfTheLargerExtreme) {
    // Period-4 sine of amplitude 100 at 250 cycles in 1000 points; every odd
    // point raised by one count, so the fitted offset is 0.5 and the
    // truncated fitted points stay clear of rounding. At odd points the
    // residual is minus the raise; the raises below keep the odd points'
    // sum and their balance against sin(k pi / 2).
    struct Case {
        std::vector<std::pair<int, int>> raises;  // point, raise
        double expected;
    } cases[] = {
        {{{1, 5}, {5, -3}}, -5.0},           // extremes +3 and -5
        {{{1, 5}, {5, -5}, {9, 3}}, 5.0},    // extremes +5 and -5
        {{{1, -8}, {5, 6}, {9, 5}}, 8.0},    // extremes +8 and -6
    };
    for (const Case& c : cases) {
        std::vector<int16_t> y(1000);
        const int16_t period[4] = {100, 1, -100, 1};
        for (int k = 0; k < 1000; ++k) y[static_cast<size_t>(k)] = period[k % 4];
        for (auto [k, raise] : c.raises) y[static_cast<size_t>(k)] = static_cast<int16_t>(raise);
        EnobResult r;
        ASSERT_EQ(enob_analyze(y.data(), 1000, &r, 1, 250.0), 0);
        EXPECT_NEAR(r.offset, 0.5, 1e-9);
        EXPECT_EQ(r.peak_residual, c.expected);
    }
}

TEST_F(EnobTest, PeakResidualWhereTheFitRunsPastFullScale) {
    // A 16-bit sine whose positive peaks are cut off at 32767: the fitted
    // sine runs a few hundred counts past full scale there, and those points
    // hold the largest residual. In 16-bit arithmetic the fitted point wraps
    // and the residual comes out right; pinning the fitted point at 32767
    // would lose it.
    const Sine sine{10000, 37.123, 33000.0, 40.0, 300.0, 0.0, 16, 3};
    const auto y = make_sine(sine);
    EnobResult r;
    ASSERT_EQ(enob_analyze(y.data(), sine.n, &r, 2, sine.cycles), 0);

    // The residuals in wide arithmetic, and what they would be with the
    // fitted point held inside the 16-bit range.
    double widest = 0.0, held = 0.0, highest_fit = -1e9;
    for (int k = 0; k < sine.n; ++k) {
        const double p = std::trunc(r.magnitude * std::cos(r.frequency * 2.0 * fixtures::kPi / sine.n * k -
                                                           r.phase * 0.017453292) +
                                    r.offset);
        highest_fit = std::fmax(highest_fit, p);
        const double res = p - y[static_cast<size_t>(k)];
        const double res_held = std::fmin(p, 32767.0) - y[static_cast<size_t>(k)];
        if (std::fabs(res) > std::fabs(widest) || (std::fabs(res) == std::fabs(widest) && res > 0)) widest = res;
        if (std::fabs(res_held) > std::fabs(held) || (std::fabs(res_held) == std::fabs(held) && res_held > 0))
            held = res_held;
    }
    ASSERT_GT(highest_fit, 32867.0);  // the fit does leave the range
    ASSERT_GT(widest, 100.0);
    ASSERT_NE(widest, held);
    EXPECT_EQ(r.peak_residual, widest);
}

TEST_F(EnobTest, Failures) {
    EnobResult r;
    // A record without any residual has no finite effective bits.
    const std::vector<int16_t> zero(1000, 0);
    EXPECT_EQ(enob_analyze(zero.data(), 1000, &r, 1, 10.0), -1);
    EXPECT_EQ(last_error(), "enob_fit: Residual is zero, effective bits undefined");

    const auto y = make_sine({1000, 10.0, 100.0, 0.0, 0.0, 0.5, 8, 1});
    EXPECT_EQ(enob_analyze(y.data(), 1000, &r, 1, 0.01), -1);
    EXPECT_EQ(last_error(), "CHK_FIT: Freq too close to 0 or nyquist: F = 0.010000 (Cond = 0)");

    // The fit at a given frequency needs no memory; the fitted points do.
    for (int i = 0; i < kTestMemMax; ++i) ASSERT_NE(testmalloc(4), nullptr);
    EXPECT_EQ(enob_analyze(y.data(), 1000, &r, 1, 10.0), -1);
    EXPECT_EQ(last_error(), "TEST ERROR->(testmalloc) TOO MANY POINTERS REQUESTED. MAX = 20");
}

}  // namespace
