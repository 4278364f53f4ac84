// What a measuring instrument reads off a signal description (signal.h):
// its dominant periodic component's frequency, its peak-to-peak swing, a
// pulse's width, the power it delivers into a load -- the physics the
// counters, power meters and the 3780's readout share.
#pragma once

#include "sim/bench/signal.h"

namespace sim {

// The frequency of the component with the largest swing (a sine's
// frequency, a pulse train's repetition rate); 0 for a signal without one.
double dominant_frequency(const Signal& s);
// Peak to peak of the periodic parts (sines add up in the worst case, a
// pulse train counts high - low); noise left out.
double peak_to_peak(const Signal& s);
// The width at 50 % of the dominant pulse train, or half the period of a
// sine; 0 for neither.
double pulse_width(const Signal& s);
// The 10 % to 90 % rise of the dominant pulse train (0 for a sine).
double rise_time(const Signal& s);
// Mean square volts (DC, the periodic parts and the noise).
double mean_square(const Signal& s, double t);
// The power a sensor of efficiency eff(f) reads from the signal into
// `ohms`: each sine at its own frequency, the rest as at DC.
double sensed_power(const Signal& s, double ohms, double (*efficiency)(double f, const void* ctx), const void* ctx);

}  // namespace sim
