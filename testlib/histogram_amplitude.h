// Sine amplitude in divisions from the DUT's histogram RMS measurement.
#pragma once

#include <functional>

// RMS of the current data source by the histogram method, as peak-to-peak
// divisions of a sine at vdiv volts per division. Below 5 mV or above 1 V per
// division the mean of five readings, 500 ms apart, is used. 0 or -1.
int histogram_amplitude(double vdiv, double* out);

// The same with the reading and the pause given (read_rms reads one RMS value
// in volts, 0 or -1; pause waits the milliseconds given).
int histogram_amplitude_with(double vdiv, double* out, const std::function<int(double*)>& read_rms,
                             const std::function<void(int)>& pause);
