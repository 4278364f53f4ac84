#include "testlib/enob.h"

#include <cmath>
#include <cstdlib>

#include "executive/os_err.h"
#include "testlib/sine_fit.h"
#include "testlib/testmalloc.h"

int enob_fit(const int16_t* samples, int b, int n, EnobResult* out, double guess) {
    SineFit rec;
    rec.points = n;
    double magnitude, phase;
    if (sine_fit(&rec, &magnitude, &phase, samples, guess) != 0) return -1;

    // A residual of exactly zero would make the bits infinite: no real record
    // fits that well, so it is refused rather than reported.
    if (rec.residual == 0.0) {
        post_error("enob_fit: Residual is zero, effective bits undefined");
        return -1;
    }
    const double scale = std::ldexp(1.0, b);
    const double bits = -std::log(std::fabs(rec.residual) * 12.0 / (n * scale * scale)) / std::log(4.0);
    const double sinad = 20.0 * std::log10(std::sqrt(1.5) * magnitude * 2.0 / scale * std::pow(2.0, bits));

    out->bits = bits;
    out->magnitude = magnitude;
    out->phase = phase;
    out->offset = rec.offset;
    out->frequency = rec.frequency;
    out->points = n;
    out->sinad = sinad;
    return 0;
}

int enob_analyze(const int16_t* samples, int n, EnobResult* out, int w, double guess) {
    if (enob_fit(samples, 8 * w, n, out, guess) != 0) return -1;

    auto* fitted = static_cast<int16_t*>(testmalloc(2 * static_cast<size_t>(n) + 2));
    if (!fitted) return -1;

    const double m = out->magnitude;
    const double c = out->offset;
    const double wstep = out->frequency * 2.0 * 3.14159265358979323846 / n;
    const double phi = out->phase * 0.017453292;
    int16_t top = w == 1 ? -128 : -32768;
    int16_t bottom = w == 1 ? 127 : 32767;
    for (int k = 0; k < n; ++k) {
        // The fitted point as a 16-bit value and the residual in 16-bit
        // arithmetic, both modulo 2^16: where the fit runs past full scale
        // (a clipped peak) the wrapped point still gives the true residual.
        const double p = std::trunc(m * std::cos(wstep * k - phi) + c);
        fitted[k] = static_cast<int16_t>(static_cast<int32_t>(std::fmod(p, 65536.0)));
        const auto r = static_cast<int16_t>(fitted[k] - samples[k]);
        if (r > top) top = r;
        if (r < bottom) bottom = r;
    }
    out->peak_residual = std::abs(top) < std::abs(bottom) ? bottom : top;

    freemem(fitted);
    return 0;
}
