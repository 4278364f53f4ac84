// Spectrum of a real record and the rectangular-to-polar conversion used by
// the sine fit.
#pragma once

// In-place radix-2 decimation-in-time transform of n real points (n a power
// of two) held in re; im is only output (it is cleared first). The kernel is
// e^(+i 2 pi k m / n); only magnitudes and phase differences are used from it.
// Twiddle factors come from the sine/cosine increment recurrence in double
// precision, each butterfly is computed in double and stored in single
// precision. Returns n; for an n that is not a power of two, 0 with the
// arrays untouched.
int fft(float* re, float* im, int n);

// Magnitude and angle in degrees (0 <= angle < 360 up to rounding) of (x, y).
void to_polar(double x, double y, double* magnitude, double* angle);
