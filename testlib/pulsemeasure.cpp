#include "testlib/pulsemeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "executive/os_err.h"
#include "testlib/dut_helpers.h"
#include "testlib/testmalloc.h"

namespace {

constexpr const char* kOutOfRange = "TEST ERROR(pulsemeasure) DATA OUT OF RANGE ";
constexpr const char* kRiseError = "TEST ERROR (pulsemeasure) Rise Time Error";
constexpr const char* kNoLevels = "TEST ERROR (pulsemeasure) No Top or Base Level";
constexpr const char* kNo90 = "TEST ERROR (pulsemeasure) Step Never Reaches 90%";
constexpr const char* kNoWindow = "TEST ERROR (pulsemeasure) No Aberration Window";
constexpr const char* kBelowSystem = "TEST ERROR (pulsemeasure) Rise Time Below System Rise Time";
constexpr const char* kBadScale = "TEST ERROR (pulsemeasure) Bad Preamble Scale";

// A histogram window of the sorted values: positions [first, end).
struct Window {
    int first = -1;
    int end = 0;
    int count = 0;
};

}  // namespace

int pulse_parameters(int16_t* y, int n, int bw, PulseResult* out, double dmax, double tsys, int w,
                     double ymu, double xin) {
    const int lo = w == 1 ? -127 : -32512;
    const int hi = w == 1 ? 127 : 32512;

    if (!(ymu > 0.0) || !(xin > 0.0) || !std::isfinite(ymu) || !std::isfinite(xin)) {
        post_error(kBadScale);
        return -1;
    }
    if (n < 1) {  // no points: no levels, and nothing to range-check
        post_error(kNoLevels);
        return -1;
    }

    auto* c = static_cast<int16_t*>(testmalloc(2 * static_cast<size_t>(n)));
    if (!c) return -1;
    std::memcpy(c, y, 2 * static_cast<size_t>(n));
    auto fail = [&](const char* text) {
        freemem(c);
        post_error(text);
        return -1;
    };

    std::sort(y, y + n);
    if (y[0] <= lo || y[n - 1] >= hi) return fail(kOutOfRange);

    const int mid = y[0] + (y[n - 1] / 2 - y[0] / 2);

    // Histogram windows over the sorted values. A window starts with its first
    // value and holds the following ones below first + bw; it is classed by
    // the value one place beyond the first value outside it.
    Window top_w, base_w;
    for (int p = 0; p < n - 1;) {
        int q = p + 1;
        while (q < n && static_cast<long long>(y[q]) < static_cast<long long>(y[p]) + bw) ++q;
        const int cls = q + 1 < n ? y[q + 1] : y[n - 1];
        const int count = q - p;
        if (cls > mid && count > top_w.count) top_w = {p, q, count};
        if (cls < mid && count > base_w.count) base_w = {p, q, count};
        p = q;
    }
    if (top_w.first < 0 || base_w.first < 0) return fail(kNoLevels);

    int top, base;
    if (bw < 2) {
        top = y[top_w.first];
        base = y[base_w.first];
    } else {
        double s = 0.0;
        for (int i = top_w.first; i < top_w.end; ++i) s = (y[i] + s) / 2.0;
        top = static_cast<int>(std::trunc(s));
        for (int i = base_w.first; i < base_w.end; ++i) s = (y[i] + s) / 2.0;
        base = static_cast<int>(std::trunc(s));
    }
    if (top <= base) return fail(kNoLevels);

    const double top_v = top * ymu;
    const double base_v = base * ymu;
    const double span_v = top_v - base_v;
    out->top = top_v;
    out->base = base_v;
    out->level10 = base_v + 0.1 * span_v;
    out->level90 = base_v + 0.9 * span_v;
    const double l10 = out->level10 / ymu;
    const double l90 = out->level90 / ymu;

    // I: the last point at or below 10 % before the first point at or above
    // 90 %; Q: the last point below 90 %.
    int i = 1;
    while (i < n && c[i] < l10) ++i;
    if (i < n && c[i] == l10) ++i;
    int first = i;
    for (;;) {
        ++i;
        if (i >= n) return fail(kNo90);
        if (c[i] >= l90) break;
        if (c[i] <= l10) first = i;
    }
    const int last = i - 1;

    while (i < n && c[i] > l10) ++i;
    out->duration = (i - first) * xin;

    const int rise_counts = c[last] / 2 - c[first] / 2;
    if (c[first] == c[last] || rise_counts <= 0) return fail(kRiseError);
    const double rise = (l90 - l10) / rise_counts * (last - first) * xin / 2.0;

    // Settling point: the top within 1 %, or 0.4 rise times after Q.
    int j = last;
    do {
        ++j;
    } while (j < n && !(c[j] * ymu > top_v - 0.01 * span_v) && !((j - last) * xin >= 0.4 * rise));
    if (j >= n) return fail(kNoWindow);

    const double d = std::min(out->duration, dmax);
    int highest = lo, lowest = hi;
    int v = j;
    for (; v < n && v < j + d / xin; ++v) {
        highest = std::max<int>(highest, c[v]);
        lowest = std::min<int>(lowest, c[v]);
    }
    if (v == j) return fail(kNoWindow);

    const double positive = (highest * ymu - top_v) / span_v * 100.0;
    out->positive_aberration = positive < 0.0 ? 0.0 : positive;
    out->negative_aberration = (top_v - lowest * ymu) / span_v * 100.0;

    const double corrected = rise * rise - tsys * tsys;
    if (corrected < 0.0) return fail(kBelowSystem);
    out->rise_time = std::sqrt(corrected);

    freemem(c);
    return 0;
}

int pulsemeasure(int16_t* y, int n, int bw, PulseResult* out, double dmax, double tsys, int w) {
    if (read_preamble() != 0) return -1;
    double ymu = 0.0, xin = 0.0;
    if (parsepreamble("YMU", &ymu) != 0 || parsepreamble("XIN", &xin) != 0) return -1;
    return pulse_parameters(y, n, bw, out, dmax, tsys, w, ymu, xin);
}
