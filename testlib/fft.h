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

// Widest butterfly kernel fft may use: 4 (four lanes, where the processor has
// AVX), 2 (two lanes) or 1 (one butterfly at a time). Every width gives the
// same bits; the setting lets each kernel be checked against the others on
// one machine. The default is 4.
void fft_max_lanes(int lanes);

// Magnitude and angle in degrees (0 <= angle < 360 up to rounding) of (x, y).
void to_polar(double x, double y, double* magnitude, double* angle);
