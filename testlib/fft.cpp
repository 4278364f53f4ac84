#include "testlib/fft.h"

#include <cmath>
#include <vector>

namespace {

// Twiddle factors of every stage up to the largest transform seen so far.
// Stage e (e = 1, 2, 4, ...) keeps its e factors at [e - 1, 2e - 1). They are
// the values of the increment recurrence for the step angle pi/e, so a table
// entry is bit for bit the factor a loop running the recurrence would use.
struct Twiddles {
    std::vector<double> c, s;
    int size = 1;  // stages below this are filled
};

Twiddles& twiddles_for(int n) {
    static Twiddles t;
    if (t.size >= n) return t;
    t.c.resize(static_cast<size_t>(n));
    t.s.resize(static_cast<size_t>(n));
    const double pi = std::atan2(0.0, -1.0);
    for (int e = t.size; e < n; e *= 2) {
        const double theta = pi / e;
        const double half = std::sin(theta / 2.0);
        const double h = 2.0 * half * half;
        const double lambda = -2.0 * h;
        double c = 1.0, s = 0.0, dc = h, ds = std::sin(theta);
        double* tc = &t.c[static_cast<size_t>(e - 1)];
        double* ts = &t.s[static_cast<size_t>(e - 1)];
        for (int k = 0; k < e; ++k) {
            tc[k] = c;
            ts[k] = s;
            dc = dc + lambda * c;
            c = c + dc;
            ds = ds + lambda * s;
            s = s + ds;
        }
    }
    t.size = n;
    return t;
}

// One butterfly: t = w * x[b]; x[b] = x[a] - t; x[a] = x[a] + t.
inline void butterfly(float* re, float* im, int a, int b, double wr, double wi) {
    const double xr = re[b], xi = im[b];
    const double tr = wr * xr - wi * xi;
    const double ti = wr * xi + wi * xr;
    const double ar = re[a], ai = im[a];
    re[b] = static_cast<float>(ar - tr);
    im[b] = static_cast<float>(ai - ti);
    re[a] = static_cast<float>(ar + tr);
    im[a] = static_cast<float>(ai + ti);
}

}  // namespace

int fft(float* re, float* im, int n) {
    if (n < 1) return n;

    // Bit-reversal permutation with a reversed counter: 0, n/2, n/4, 3n/4, ...
    int r = 0;
    for (int i = 0; i < n; ++i) {
        if (i < r) {
            const float t = re[i];
            re[i] = re[r];
            re[r] = t;
        }
        int bit = n >> 1;
        while (bit >= 1 && (r & bit)) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
    }
    for (int i = 0; i < n; ++i) im[i] = 0.0f;

    const Twiddles& tw = twiddles_for(n);
    for (int e = 1; e < n; e *= 2) {
        const double* wc = &tw.c[static_cast<size_t>(e - 1)];
        const double* ws = &tw.s[static_cast<size_t>(e - 1)];
        // Every butterfly of a stage touches its own pair of points, so the
        // order in which a stage visits them does not change a bit of the
        // result: walk blocks of 2e points with the factors running inside.
        for (int b = 0; b < n; b += 2 * e) {
            float* r0 = re + b;
            float* i0 = im + b;
            for (int k = 0; k < e; ++k) butterfly(r0, i0, k, k + e, wc[k], ws[k]);
        }
    }
    return n;
}

void to_polar(double x, double y, double* magnitude, double* angle) {
    if (x == 0.0) {
        if (y == 0.0) {
            *magnitude = 0.0;
            *angle = 0.0;
        } else if (y > 0.0) {
            *magnitude = y;
            *angle = 90.0;
        } else {
            *magnitude = -y;
            *angle = 270.0;
        }
        return;
    }
    *magnitude = std::sqrt(x * x + y * y);
    double offset = 0.0;
    if (x < 0.0)
        offset = 180.0;
    else if (y < 0.0)
        offset = 360.0;
    *angle = std::atan(y / x) * 57.29577951308232 + offset;
}
