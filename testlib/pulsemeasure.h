// Step-response parameters of a rising step: levels, rise time, aberrations.
#pragma once

#include <cstdint>

// Result of pulsemeasure, eight doubles in this order.
struct PulseResult {
    double positive_aberration = 0.0;  // % of the step, never below 0
    double negative_aberration = 0.0;  // % of the step
    double rise_time = 0.0;            // s, corrected for the system rise time
    double top = 0.0;                  // V
    double base = 0.0;                 // V
    double level10 = 0.0;              // V
    double level90 = 0.0;              // V
    double duration = 0.0;             // s above the 10 % level
};

// Measures the step in the n points y (as the DUT sent them) of the current
// data source, whose scales come from the waveform preamble ("YMU" volts per
// count, "XIN" seconds per point). bw is the histogram bin width in counts,
// dmax the longest aberration window (s), tsys the system rise time (s), w the
// data width (1 or 2). y is left sorted ascending. 0 or -1.
int pulsemeasure(int16_t* y, int n, int bw, PulseResult* out, double dmax, double tsys, int w);

// pulsemeasure with the preamble scales given: ymu volts per count, xin
// seconds per point.
int pulse_parameters(int16_t* y, int n, int bw, PulseResult* out, double dmax, double tsys, int w,
                     double ymu, double xin);
