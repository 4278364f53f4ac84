#include "testlib/sine_fit.h"

#include <cmath>
#include <cstdio>

#include "executive/os_err.h"
#include "testlib/fft.h"
#include "testlib/lu_decomp.h"
#include "testlib/testmalloc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kCondLimit = 1.0e7;

}  // namespace

double FIT_LO(int n, const int16_t* samples, double* step, double* magnitude, double* phase) {
    int s = 1;
    while (n > 0 && s <= n / 2) s *= 2;

    float* re = nullptr;
    float* im = nullptr;
    if (n > 0) {
        re = static_cast<float*>(testmalloc(4 * static_cast<size_t>(s) + 2));
        if (!re) {
            post_error("FIT_LO: No memory for fft_real");
            return -1.0;
        }
        im = static_cast<float*>(testmalloc(4 * static_cast<size_t>(s) + 2));
        if (!im) {
            freemem(re);
            post_error("FIT_LO: No memory for fft_comp");
            return -1.0;
        }
        for (int i = 0; i < s; ++i) re[i] = samples[i];
        fft(re, im, s);
        re[0] = im[0] = 0.0f;
    }

    // Peak bin among 1..s/2; the lower bin wins a tie. A record without power
    // outside the constant term has none.
    int g = 0;
    double best = 0.0;
    for (int bin = 1; bin <= s / 2 && re; ++bin) {
        const double p = static_cast<double>(re[bin]) * re[bin] + static_cast<double>(im[bin]) * im[bin];
        if (p > best) {
            best = p;
            g = bin;
        }
    }
    if (g == 0) {
        if (re) {
            freemem(im);
            freemem(re);
        }
        post_error("FIT_LO: No peak in spectrum");
        return -1.0;
    }

    // The bin above the peak; only a 2-point transform has none, and there
    // the constant term (cleared) stands in for it.
    const int gp = (g + 1) & (s - 1);
    double m_lo, p_lo, m0, p0, m_hi, p_hi;
    to_polar(re[g - 1], im[g - 1], &m_lo, &p_lo);
    to_polar(re[g], im[g], &m0, &p0);
    to_polar(re[gp], im[gp], &m_hi, &p_hi);
    *magnitude = m0;
    *phase = p0;

    double b;
    if ((g + 0.5) * m_hi > (g - 0.5) * m_lo)
        b = g - std::cos((p_hi - p0) * kDegToRad) * m_hi / (m0 + m_hi);
    else
        b = g + std::cos((p_lo - p0) * kDegToRad) * m_lo / (m0 + m_lo);

    const double m = b * n / s;

    const double frac = std::fabs(m - std::trunc(m + 0.5));
    const double d = std::fmin(m, static_cast<double>(s / 2) - m);
    double x = frac / d * n / s;
    if (!(x >= 0.00199))  // also a peak at the edge of the band (d <= 0)
        x = 0.00199;
    else if (x > 0.5)
        x = 0.5;
    *step = x;

    freemem(im);
    freemem(re);
    return m;
}

int sine_fit3(double t, const int16_t* samples, double* residual, SineFit* rec) {
    const int n = rec->points;
    const double N = n;
    rec->cond = 0.0;

    const double at = std::fabs(t);
    const double F = at - N * std::trunc(at / N + 0.25);
    rec->folded = F;

    auto unusable = [&]() {
        rec->offset = 0.0;
        rec->cos_coef = 0.0;
        rec->sin_coef = 0.0;
        *residual = 0.0;
        return -1;
    };
    // Written so that a frequency or a record length that makes F undefined
    // is refused as well.
    if (!(std::fabs(F) >= 0.022) || !(std::fabs(N / 2.0 - F) >= 0.00018)) return unusable();

    // Correlations with cos(kw) and sin(kw), the samples of the sine and
    // cosine coming from the increment recurrence.
    const double w = 2.0 * kPi * t / N;
    const double half = std::sin(w / 2.0);
    const double h = 2.0 * half * half;
    const double lambda = -2.0 * h;
    double c = 1.0, s = 0.0, dc = h, ds = std::sin(w);
    double syc = 0.0, sys = 0.0;
    for (int k = 0; k < n; ++k) {
        const double y = samples[k];
        syc += y * c;
        sys += y * s;
        dc += lambda * c;
        c += dc;
        ds += lambda * s;
        s += ds;
    }

    // Sums of cos, sin, cos^2, sin cos and sin^2 over k = 0..N-1 in closed form.
    const double pt = kPi * t;
    const double d1 = std::sin(pt) / std::sin(pt / N);
    const double a1 = pt * (N - 1.0) / N;
    const double sum_c = std::cos(a1) * d1;
    const double sum_s = std::sin(a1) * d1;
    const double d2 = std::sin(2.0 * pt) / std::sin(2.0 * pt / N);
    const double a2 = 2.0 * pt * (N - 1.0) / N;
    const double sum_cc = (std::cos(a2) * d2 + N) / 2.0;
    const double sum_sc = std::sin(a2) * d2 / 2.0;
    const double sum_ss = N - sum_cc;

    LuMatrix a{};
    a[1][1] = N;
    a[1][2] = sum_c;
    a[1][3] = sum_s;
    a[2][1] = sum_c;
    a[2][2] = sum_cc;
    a[2][3] = sum_sc;
    a[3][1] = sum_s;
    a[3][2] = sum_sc;
    a[3][3] = sum_ss;
    double rhs[kLuMax + 1] = {0.0, rec->sum, syc, sys};
    double work[kLuMax + 1];
    int ipvt[kLuMax + 1];

    lu_decomp(3, a, &rec->cond, work, ipvt);
    if (!(rec->cond <= kCondLimit)) return unusable();
    lu_solve(3, a, rhs, ipvt);
    rec->offset = rhs[1];
    rec->cos_coef = rhs[2];
    rec->sin_coef = rhs[3];

    *residual = rec->sum_squares - rhs[1] * rec->sum - rhs[2] * syc - rhs[3] * sys;
    return 0;
}

int CHK_FIT(int result, double folded, double cond) {
    if (result == -1) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "CHK_FIT: Freq too close to 0 or nyquist: F = %f (Cond = %g)",
                      folded, cond);
        post_error(msg);
    }
    return result;
}

double freq_search(double x, SineFit* rec, const int16_t* samples) {
    auto fit = [&](double f, double* e) {
        const int result = sine_fit3(f, samples, e, rec);
        return CHK_FIT(result, rec->folded, rec->cond) == 0;
    };
    double f = rec->frequency;
    for (;;) {
        double e0, em, ep;
        if (!fit(f, &rec->residual)) return -1.0;
        e0 = rec->residual;
        if (!fit(f - x, &em) || !fit(f + x, &ep)) return -1.0;

        // Walk downhill, doubling the step; once the walk went up it only
        // goes on upwards. The three residuals stay at f - x, f, f + x.
        bool upwards = false;
        for (;;) {
            if (!upwards && em <= e0 && em <= ep) {
                f -= x;
                x *= 2.0;
                e0 = em;
                if (!fit(f - x, &em)) return -1.0;
            } else if (ep <= e0) {
                f += x;
                x *= 2.0;
                e0 = ep;
                if (!fit(f + x, &ep)) return -1.0;
                upwards = true;
            } else {
                break;
            }
        }

        // Vertex of the parabola through the three points.
        f += (x / 2.0) * (ep - em) / (2.0 * e0 - ep - em);
        x /= 40.0;
        if (!(x > 2.0e-5)) return f;
    }
}

int sine_fit(SineFit* rec, double* magnitude, double* phase, const int16_t* samples, double guess) {
    double sum = 0.0, sum_squares = 0.0;
    for (int k = 0; k < rec->points; ++k) {
        const double y = samples[k];
        sum += y;
        sum_squares += y * y;
    }
    rec->sum = sum;
    rec->sum_squares = sum_squares;

    if (guess <= 0.0) {
        double step;
        const double m = FIT_LO(rec->points, samples, &step, magnitude, phase);
        if (m == -1.0) return -1;
        rec->frequency = m;
        const double f = freq_search(step, rec, samples);
        if (f == -1.0) {
            rec->frequency = 0.0;
            return -1;
        }
        rec->frequency = f;
    } else {
        rec->frequency = guess;
    }

    const int result = sine_fit3(rec->frequency, samples, &rec->residual, rec);
    if (CHK_FIT(result, rec->folded, rec->cond) != 0) {
        rec->frequency = 0.0;
        return -1;
    }
    to_polar(rec->cos_coef, rec->sin_coef, magnitude, phase);
    if (*phase >= 360.0)
        *phase -= 360.0;
    else if (*phase < 0.0)
        *phase += 360.0;
    return 0;
}
