// Least-squares sine fit of a waveform record at a given or an estimated
// frequency: spectral estimate, frequency search and the three-parameter fit.
#pragma once

#include <cstdint>

// Working record of one sine fit. The caller sets points; the fit fills in
// the rest. Model: y[k] ~ offset + cos_coef cos(k w) + sin_coef sin(k w),
// w = 2 pi frequency / points.
struct SineFit {
    double offset = 0.0;       // C, counts
    double frequency = 0.0;    // cycles per record
    int32_t points = 0;        // N, samples fitted
    double cos_coef = 0.0;     // A
    double sin_coef = 0.0;     // B
    double sum = 0.0;          // sum of y
    double sum_squares = 0.0;  // sum of y^2
    double residual = 0.0;     // residual sum of squares of the last fit
    double folded = 0.0;       // frequency folded into one sampling band
    double cond = 0.0;         // condition estimate, 0 when no matrix was built
};

// Spectral estimate of the sine's frequency in cycles per record from an FFT
// of the largest power of two of points not above n. Gives the peak bin's
// magnitude and phase and the initial search step; -1.0 on failure.
double FIT_LO(int n, const int16_t* samples, double* step, double* magnitude, double* phase);

// Three-parameter fit at the fixed frequency t (rec.points, rec.sum and
// rec.sum_squares set). 0, or -1 with the coefficients and residual zeroed
// when the folded frequency is too close to 0 or the Nyquist frequency or the
// normal equations are ill-conditioned. Posts nothing.
int sine_fit3(double t, const int16_t* samples, double* residual, SineFit* rec);

// Posts the frequency/condition text when result is -1; returns result.
int CHK_FIT(int result, double folded, double cond);

// Refines rec->frequency by minimising the fit residual, starting with step x.
// The refined frequency, or -1.0 when a fit failed.
double freq_search(double x, SineFit* rec, const int16_t* samples);

// Full fit: guess <= 0 estimates the frequency (FIT_LO and freq_search), a
// positive guess is used as it is. Magnitude and phase (degrees, 0..360) of
// the fitted sine. 0 or -1.
int sine_fit(SineFit* rec, double* magnitude, double* phase, const int16_t* samples, double guess);
