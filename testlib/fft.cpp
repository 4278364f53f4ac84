#include "testlib/fft.h"

#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MOSK_FFT_AVX 1
#endif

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

// The swaps of the bit-reversal permutation of the last transform size: for
// i = 0..n-1, with r the next value of a bit-reversed counter (0, n/2, n/4,
// 3n/4, ...), re[i] and re[r] change places when i < r.
const std::vector<std::pair<int, int>>& swaps_for(int n) {
    static int size = 0;
    static std::vector<std::pair<int, int>> swaps;
    if (size == n) return swaps;
    swaps.clear();
    int r = 0;
    for (int i = 0; i < n; ++i) {
        if (i < r) swaps.emplace_back(i, r);
        int bit = n >> 1;
        while (bit >= 1 && (r & bit)) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
    }
    size = n;
    return swaps;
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

// One stage, block by block, the factors running inside a block. Every
// butterfly of a stage touches its own pair of points, so the order in which
// a stage visits them does not change a bit of the result.
void stage_plain(float* re, float* im, int n, int e, const double* wc, const double* ws) {
    for (int b = 0; b < n; b += 2 * e)
        for (int k = 0; k < e; ++k) butterfly(re + b, im + b, k, k + e, wc[k], ws[k]);
}

#if defined(__SSE2__)
// The same arithmetic two lanes at a time: each lane does the scalar
// butterfly's operations in the scalar order, in double, rounding to single
// precision only on the store, so the results are the same bits.
inline __m128d load2(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline void store2(float* p, __m128d v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

inline void butterfly2(float* ra, float* ia, float* rb, float* ib, __m128d wr, __m128d wi) {
    const __m128d xr = load2(rb), xi = load2(ib);
    const __m128d tr = _mm_sub_pd(_mm_mul_pd(wr, xr), _mm_mul_pd(wi, xi));
    const __m128d ti = _mm_add_pd(_mm_mul_pd(wr, xi), _mm_mul_pd(wi, xr));
    const __m128d ar = load2(ra), ai = load2(ia);
    store2(rb, _mm_sub_pd(ar, tr));
    store2(ib, _mm_sub_pd(ai, ti));
    store2(ra, _mm_add_pd(ar, tr));
    store2(ia, _mm_add_pd(ai, ti));
}

// Stage e = 1 (factor 1 + 0i) over two 2-point blocks at a time: the lanes
// hold the first points (b, b + 2) and the second points (b + 1, b + 3).
void stage1_sse2(float* re, float* im, int n, double c0, double s0) {
    const __m128d wr = _mm_set1_pd(c0), wi = _mm_set1_pd(s0);
    for (int b = 0; b < n; b += 4) {
        const __m128 r4 = _mm_loadu_ps(re + b), i4 = _mm_loadu_ps(im + b);
        const __m128d ar = _mm_cvtps_pd(_mm_shuffle_ps(r4, r4, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128d xr = _mm_cvtps_pd(_mm_shuffle_ps(r4, r4, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128d ai = _mm_cvtps_pd(_mm_shuffle_ps(i4, i4, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128d xi = _mm_cvtps_pd(_mm_shuffle_ps(i4, i4, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128d tr = _mm_sub_pd(_mm_mul_pd(wr, xr), _mm_mul_pd(wi, xi));
        const __m128d ti = _mm_add_pd(_mm_mul_pd(wr, xi), _mm_mul_pd(wi, xr));
        const __m128 r_first = _mm_cvtpd_ps(_mm_add_pd(ar, tr)), r_second = _mm_cvtpd_ps(_mm_sub_pd(ar, tr));
        const __m128 i_first = _mm_cvtpd_ps(_mm_add_pd(ai, ti)), i_second = _mm_cvtpd_ps(_mm_sub_pd(ai, ti));
        _mm_storeu_ps(re + b, _mm_unpacklo_ps(r_first, r_second));
        _mm_storeu_ps(im + b, _mm_unpacklo_ps(i_first, i_second));
    }
}

void stage_sse2(float* re, float* im, int n, int e, const double* wc, const double* ws) {
    for (int b = 0; b < n; b += 2 * e) {
        float* ra = re + b;
        float* ia = im + b;
        for (int k = 0; k < e; k += 2)
            butterfly2(ra + k, ia + k, ra + k + e, ia + k + e, _mm_loadu_pd(wc + k), _mm_loadu_pd(ws + k));
    }
}
#endif

#if defined(MOSK_FFT_AVX)
// Four lanes with AVX where the processor has it (no fused multiply-add, so
// again the scalar operations in the scalar order).
__attribute__((target("avx"))) void stage_avx(float* re, float* im, int n, int e, const double* wc,
                                              const double* ws) {
    for (int b = 0; b < n; b += 2 * e) {
        float* ra = re + b;
        float* ia = im + b;
        float* rb = ra + e;
        float* ib = ia + e;
        for (int k = 0; k < e; k += 4) {
            const __m256d wr = _mm256_loadu_pd(wc + k), wi = _mm256_loadu_pd(ws + k);
            const __m256d xr = _mm256_cvtps_pd(_mm_loadu_ps(rb + k));
            const __m256d xi = _mm256_cvtps_pd(_mm_loadu_ps(ib + k));
            const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(wr, xr), _mm256_mul_pd(wi, xi));
            const __m256d ti = _mm256_add_pd(_mm256_mul_pd(wr, xi), _mm256_mul_pd(wi, xr));
            const __m256d ar = _mm256_cvtps_pd(_mm_loadu_ps(ra + k));
            const __m256d ai = _mm256_cvtps_pd(_mm_loadu_ps(ia + k));
            _mm_storeu_ps(rb + k, _mm256_cvtpd_ps(_mm256_sub_pd(ar, tr)));
            _mm_storeu_ps(ib + k, _mm256_cvtpd_ps(_mm256_sub_pd(ai, ti)));
            _mm_storeu_ps(ra + k, _mm256_cvtpd_ps(_mm256_add_pd(ar, tr)));
            _mm_storeu_ps(ia + k, _mm256_cvtpd_ps(_mm256_add_pd(ai, ti)));
        }
    }
}

// Stage e = 1 over four 2-point blocks: lanes hold the first points (b, b + 2,
// b + 4, b + 6) and the second points (b + 1, ...).
__attribute__((target("avx"))) void stage1_avx(float* re, float* im, int n, double c0, double s0) {
    const __m256d wr = _mm256_set1_pd(c0), wi = _mm256_set1_pd(s0);
    for (int b = 0; b < n; b += 8) {
        const __m128 r0 = _mm_loadu_ps(re + b), r1 = _mm_loadu_ps(re + b + 4);
        const __m128 i0 = _mm_loadu_ps(im + b), i1 = _mm_loadu_ps(im + b + 4);
        const __m256d ar = _mm256_cvtps_pd(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d xr = _mm256_cvtps_pd(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d ai = _mm256_cvtps_pd(_mm_shuffle_ps(i0, i1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d xi = _mm256_cvtps_pd(_mm_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(wr, xr), _mm256_mul_pd(wi, xi));
        const __m256d ti = _mm256_add_pd(_mm256_mul_pd(wr, xi), _mm256_mul_pd(wi, xr));
        const __m128 rf = _mm256_cvtpd_ps(_mm256_add_pd(ar, tr)), rs = _mm256_cvtpd_ps(_mm256_sub_pd(ar, tr));
        const __m128 if_ = _mm256_cvtpd_ps(_mm256_add_pd(ai, ti)), is = _mm256_cvtpd_ps(_mm256_sub_pd(ai, ti));
        _mm_storeu_ps(re + b, _mm_unpacklo_ps(rf, rs));
        _mm_storeu_ps(re + b + 4, _mm_unpackhi_ps(rf, rs));
        _mm_storeu_ps(im + b, _mm_unpacklo_ps(if_, is));
        _mm_storeu_ps(im + b + 4, _mm_unpackhi_ps(if_, is));
    }
}

// Stage e = 2 over two 4-point blocks: lanes hold points (b, b + 1, b + 4,
// b + 5) and their partners (b + 2, b + 3, b + 6, b + 7).
__attribute__((target("avx"))) void stage2_avx(float* re, float* im, int n, const double* wc, const double* ws) {
    const __m256d wr = _mm256_setr_pd(wc[0], wc[1], wc[0], wc[1]);
    const __m256d wi = _mm256_setr_pd(ws[0], ws[1], ws[0], ws[1]);
    for (int b = 0; b < n; b += 8) {
        const __m128 r0 = _mm_loadu_ps(re + b), r1 = _mm_loadu_ps(re + b + 4);
        const __m128 i0 = _mm_loadu_ps(im + b), i1 = _mm_loadu_ps(im + b + 4);
        const __m256d ar = _mm256_cvtps_pd(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256d xr = _mm256_cvtps_pd(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m256d ai = _mm256_cvtps_pd(_mm_shuffle_ps(i0, i1, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256d xi = _mm256_cvtps_pd(_mm_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(wr, xr), _mm256_mul_pd(wi, xi));
        const __m256d ti = _mm256_add_pd(_mm256_mul_pd(wr, xi), _mm256_mul_pd(wi, xr));
        const __m128 rf = _mm256_cvtpd_ps(_mm256_add_pd(ar, tr)), rs = _mm256_cvtpd_ps(_mm256_sub_pd(ar, tr));
        const __m128 if_ = _mm256_cvtpd_ps(_mm256_add_pd(ai, ti)), is = _mm256_cvtpd_ps(_mm256_sub_pd(ai, ti));
        _mm_storeu_ps(re + b, _mm_shuffle_ps(rf, rs, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(re + b + 4, _mm_shuffle_ps(rf, rs, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm_storeu_ps(im + b, _mm_shuffle_ps(if_, is, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(im + b + 4, _mm_shuffle_ps(if_, is, _MM_SHUFFLE(3, 2, 3, 2)));
    }
}

bool have_avx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

int g_max_lanes = 4;

}  // namespace

void fft_max_lanes(int lanes) { g_max_lanes = lanes; }

int fft(float* re, float* im, int n) {
    // Only powers of two: any other size would take the butterflies past the
    // end of the arrays, so it is refused and the arrays stay as they are.
    if (n < 1 || (n & (n - 1)) != 0) return 0;

    // Bit-reversal permutation: the pairs the reversed counter swaps.
    for (const auto& [i, r] : swaps_for(n)) {
        const float t = re[i];
        re[i] = re[r];
        re[r] = t;
    }
    for (int i = 0; i < n; ++i) im[i] = 0.0f;

    const Twiddles& tw = twiddles_for(n);
    for (int e = 1; e < n; e *= 2) {
        const double* wc = &tw.c[static_cast<size_t>(e - 1)];
        const double* ws = &tw.s[static_cast<size_t>(e - 1)];
#if defined(MOSK_FFT_AVX)
        if (n >= 8 && g_max_lanes >= 4 && have_avx()) {
            if (e == 1)
                stage1_avx(re, im, n, wc[0], ws[0]);
            else if (e == 2)
                stage2_avx(re, im, n, wc, ws);
            else
                stage_avx(re, im, n, e, wc, ws);
            continue;
        }
#endif
#if defined(__SSE2__)
        if (g_max_lanes >= 2 && e == 1 && n >= 4) {
            stage1_sse2(re, im, n, wc[0], ws[0]);
            continue;
        }
        if (g_max_lanes >= 2 && e >= 2) {
            stage_sse2(re, im, n, e, wc, ws);
            continue;
        }
#endif
        stage_plain(re, im, n, e, wc, ws);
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
