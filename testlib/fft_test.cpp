#include "testlib/fft.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The transform written the plain way, loop for loop as the station's
// algorithm describes it: the twiddle factor advanced by the recurrence
// inside the loop over k, and the points of each k visited with stride 2e.
void plain_fft(float* re, float* im, int n) {
    for (int i = 0, r = 0; i < n; ++i) {
        if (i < r) std::swap(re[i], re[r]);
        int bit = n >> 1;
        while (bit >= 1 && (r & bit)) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
    }
    for (int i = 0; i < n; ++i) im[i] = 0.0f;
    const double pi = std::atan2(0.0, -1.0);
    for (int e = 1; e < n; e *= 2) {
        const double theta = pi / e;
        const double h = 2.0 * std::sin(theta / 2.0) * std::sin(theta / 2.0);
        const double lambda = -2.0 * h;
        double c = 1.0, s = 0.0, dc = h, ds = std::sin(theta);
        for (int k = 0; k < e; ++k) {
            for (int v = k; v < n; v += 2 * e) {
                const double tr = c * re[v + e] - s * im[v + e];
                const double ti = c * im[v + e] + s * re[v + e];
                const double ar = re[v], ai = im[v];
                re[v + e] = static_cast<float>(ar - tr);
                im[v + e] = static_cast<float>(ai - ti);
                re[v] = static_cast<float>(ar + tr);
                im[v] = static_cast<float>(ai + ti);
            }
            dc = dc + lambda * c;
            c = c + dc;
            ds = ds + lambda * s;
            s = s + ds;
        }
    }
}

std::vector<float> record(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(-32768, 32767);
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v) x = static_cast<float>(level(rng));
    return v;
}

TEST(Fft, OutputBitsEqualThePlainTransform) {
    // Sizes up to 2^16, several inputs each; im starts with garbage, which the
    // transform must clear. Every kernel width, so the two-lane kernels are
    // checked on a machine that would otherwise take the four-lane ones.
    for (int lanes : {4, 2, 1}) {
        fft_max_lanes(lanes);
        for (int n = 1; n <= 65536; n *= 2) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                std::vector<float> re1 = record(n, seed), im1(static_cast<size_t>(n), 12345.0f);
                std::vector<float> re2 = re1, im2 = im1;
                EXPECT_EQ(fft(re1.data(), im1.data(), n), n);
                plain_fft(re2.data(), im2.data(), n);
                ASSERT_EQ(std::memcmp(re1.data(), re2.data(), sizeof(float) * re1.size()), 0)
                    << "re, n = " << n << ", lanes " << lanes;
                ASSERT_EQ(std::memcmp(im1.data(), im2.data(), sizeof(float) * im1.size()), 0)
                    << "im, n = " << n << ", lanes " << lanes;
            }
        }
    }
    fft_max_lanes(4);
}

TEST(Fft, RefusesSizesThatAreNotPowersOfTwo) {
    for (int n : {0, 3, 6, 1000}) {
        std::vector<float> re = record(1024, 3), im(1024, 5.0f);
        const std::vector<float> re0 = re, im0 = im;
        EXPECT_EQ(fft(re.data(), im.data(), n), 0) << n;
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
    }
}

TEST(Fft, AgreesWithFftwInDoublePrecision) {
    // The station's kernel is e^(+i...), FFTW's backward transform.
    for (int n : {2, 4, 16, 512, 4096, 65536}) {
        std::vector<float> re = record(n, 7), im(static_cast<size_t>(n));
        auto* in = fftw_alloc_complex(static_cast<size_t>(n));
        auto* out = fftw_alloc_complex(static_cast<size_t>(n));
        fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
        for (int i = 0; i < n; ++i) {
            in[i][0] = re[static_cast<size_t>(i)];
            in[i][1] = 0.0;
        }
        fftw_execute(plan);
        fft(re.data(), im.data(), n);

        // Single-precision storage after each of log2(n) stages: errors of a
        // few float ulps of the record's energy scale.
        double norm = 0.0, worst = 0.0;
        for (int i = 0; i < n; ++i) norm = std::fmax(norm, std::hypot(out[i][0], out[i][1]));
        for (int i = 0; i < n; ++i)
            worst = std::fmax(worst, std::hypot(re[static_cast<size_t>(i)] - out[i][0],
                                                im[static_cast<size_t>(i)] - out[i][1]));
        EXPECT_LT(worst, 2e-6 * std::log2(2.0 * n) * norm) << "n = " << n;
        // A sanity check that the comparison is not vacuous.
        EXPECT_GT(norm, 1000.0);
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
}

TEST(ToPolar, QuadrantsAxesAndOrigin) {
    const double r2 = std::sqrt(2.0);
    struct Case {
        double x, y, magnitude, angle;
    } cases[] = {
        {0, 0, 0, 0},       {0, 3, 3, 90},       {0, -2, 2, 270},       {1, 1, r2, 45},
        {-1, 1, r2, 135},   {-1, -1, r2, 225},   {1, -1, r2, 315},      {2, 0, 2, 0},
        {-2, 0, 2, 180},    {1, -0.0, 1, 0},     {3, 4, 5, 53.13010235415598},
    };
    for (const Case& c : cases) {
        double m = -1, a = -1;
        to_polar(c.x, c.y, &m, &a);
        EXPECT_NEAR(m, c.magnitude, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(a, c.angle, 1e-9) << c.x << "," << c.y;
    }
}

}  // namespace
