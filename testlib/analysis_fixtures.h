// Synthetic records and an independent least-squares reference for the
// signal-analysis tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fixtures {

constexpr double kPi = 3.14159265358979323846;

struct Sine {
    int n = 1000;
    double cycles = 10.0;     // cycles per record
    double amplitude = 100.0;
    double phase_deg = 0.0;   // y = offset + amplitude cos(k w - phase)
    double offset = 0.0;
    double sigma = 0.0;       // Gaussian noise before quantization, counts
    int bits = 8;             // the record is rounded and held in +-2^(bits-1)
    unsigned seed = 1;
};

inline double gaussian(std::mt19937_64& rng) {
    // Box-Muller from two uniforms of the generator itself, so the noise does
    // not depend on the standard library's distributions.
    const double u1 = (static_cast<double>(rng() >> 11) + 1.0) / 9007199254740993.0;
    const double u2 = static_cast<double>(rng() >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

inline std::vector<int16_t> make_sine(const Sine& s) {
    std::mt19937_64 rng(s.seed);
    const double hi = std::ldexp(1.0, s.bits - 1) - 1.0;
    const double lo = -std::ldexp(1.0, s.bits - 1);
    std::vector<int16_t> y(static_cast<size_t>(s.n));
    const double w = 2.0 * kPi * s.cycles / s.n;
    for (int k = 0; k < s.n; ++k) {
        double v = s.offset + s.amplitude * std::cos(w * k - s.phase_deg * kPi / 180.0);
        if (s.sigma > 0.0) v += s.sigma * gaussian(rng);
        v = std::nearbyint(v);
        y[static_cast<size_t>(k)] = static_cast<int16_t>(std::fmin(hi, std::fmax(lo, v)));
    }
    return y;
}

// Least squares of y on the columns [1, cos(k w), sin(k w)], each column
// value from the library's cos and sin, the normal equations summed and
// solved by Gauss-Jordan elimination in long double; the residual is the sum
// of the squared differences.
struct Fit3 {
    double c = 0.0, a = 0.0, b = 0.0, residual = 0.0;
};

inline Fit3 reference_fit(const std::vector<int16_t>& y, double cycles) {
    const int n = static_cast<int>(y.size());
    const long double w = 2.0L * static_cast<long double>(kPi) * cycles / n;
    long double m[3][4] = {};
    for (int k = 0; k < n; ++k) {
        const long double col[3] = {1.0L, std::cos(w * k), std::sin(w * k)};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += col[i] * col[j];
            m[i][3] += col[i] * y[static_cast<size_t>(k)];
        }
    }
    for (int p = 0; p < 3; ++p) {
        int best = p;
        for (int i = p + 1; i < 3; ++i)
            if (std::fabs(m[i][p]) > std::fabs(m[best][p])) best = i;
        for (int j = 0; j < 4; ++j) std::swap(m[p][j], m[best][j]);
        for (int i = 0; i < 3; ++i) {
            if (i == p) continue;
            const long double f = m[i][p] / m[p][p];
            for (int j = p; j < 4; ++j) m[i][j] -= f * m[p][j];
        }
    }
    Fit3 f;
    f.c = static_cast<double>(m[0][3] / m[0][0]);
    f.a = static_cast<double>(m[1][3] / m[1][1]);
    f.b = static_cast<double>(m[2][3] / m[2][2]);
    long double r = 0.0L;
    for (int k = 0; k < n; ++k) {
        const long double e = y[static_cast<size_t>(k)] - (f.c + f.a * std::cos(w * k) + f.b * std::sin(w * k));
        r += e * e;
    }
    f.residual = static_cast<double>(r);
    return f;
}

// The frequency that minimises the reference residual within lo..hi, by
// golden-section search.
inline double reference_frequency(const std::vector<int16_t>& y, double lo, double hi) {
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = reference_fit(y, x1).residual, f2 = reference_fit(y, x2).residual;
    while (hi - lo > 1e-9) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = reference_fit(y, x1).residual;
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = reference_fit(y, x2).residual;
        }
    }
    return (lo + hi) / 2.0;
}

}  // namespace fixtures
