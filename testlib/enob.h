// Effective number of bits of a digitized sine.
#pragma once

#include <cstdint>

// Result of enob_fit / enob_analyze, eight doubles in this order.
struct EnobResult {
    double bits = 0.0;           // effective bits E
    double magnitude = 0.0;      // M, counts
    double phase = 0.0;          // degrees, 0 <= phase < 360
    double offset = 0.0;         // C, counts
    double frequency = 0.0;      // cycles per record
    double points = 0.0;         // N
    double sinad = 0.0;          // signal to noise and distortion, dB
    double peak_residual = 0.0;  // signed residual of largest magnitude, counts
};

// Sine fit of n samples and the effective bits for a full scale of 2^b
// counts. guess <= 0 estimates the frequency. Leaves out->peak_residual as it
// is. 0 or -1.
int enob_fit(const int16_t* samples, int b, int n, EnobResult* out, double guess);

// enob_fit for data width w (1: 8 bits, 2: 16 bits) and the peak residual of
// the truncated fitted points against the samples. 0 or -1.
int enob_analyze(const int16_t* samples, int n, EnobResult* out, int w, double guess);
