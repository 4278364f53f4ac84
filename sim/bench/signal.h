// A signal as a structured description: what a source puts out at open
// circuit, and what arrives at a terminal of the bench.
//
// A receiver (the DUT's input amplifier, a multimeter) applies its own
// transfer function to each part analytically instead of sampling a
// waveform:
//
//   sim::Signal s = sim::Signal::constant(0.5);           // 0.5 V DC
//   s.sines.push_back({0.2, 1e6, 0.0});                    // + 0.2 V peak at 1 MHz
//   s.pulses.push_back({-0.45, 0.45, 1e-4, 5e-5, 1e-9, 1e-9, 0.0});
//   double v = s.value(t);          // the deterministic part at program time t (s)
//   double dc = s.average(t);       // what an averaging DC meter sees at t
//
// Values are volts (or amperes for the output of a current source). Times
// are program seconds (plat::clock_us() / 1e6): a step's `at` and a pulse
// train's `delay` are instants on that axis, so a source that starts a
// train "now" puts the program time in. Noise is white over its bandwidth
// and independent of every other noise; a receiver draws its own samples.
#pragma once

#include <vector>

namespace sim {

struct Sine {
    double amplitude = 0;  // peak
    double frequency = 0;  // Hz
    double phase = 0;      // radians at t = 0
};

// A periodic train of trapezoid pulses between two levels.
struct PulseTrain {
    double low = 0;
    double high = 0;
    double period = 1e-3;  // s
    double width = 5e-4;   // s, from the 50 % point of the rising edge to that of the falling edge
    double rise = 0;       // s, 0 to 100 % of the rising edge (linear)
    double fall = 0;       // s, 100 to 0 % of the falling edge (linear)
    double delay = 0;      // program time of the 50 % point of one rising edge

    // Mean over a period: low + (high - low) * width / period (exact for
    // linear edges measured at 50 %).
    double mean() const;
    // AC rms about the mean, taking the edges as instantaneous.
    double ac_rms() const;
    double value(double t) const;
};

// One step from `before` to `after`, its 50 % point at `at`, with a linear
// edge of `rise` seconds (0 to 100 %).
struct Step {
    double before = 0;
    double after = 0;
    double at = 0;
    double rise = 0;
    double value(double t) const;
};

struct Noise {
    double rms = 0;        // over the whole bandwidth
    double bandwidth = 0;  // Hz, flat from DC
};

struct Signal {
    double dc = 0;
    std::vector<Sine> sines;
    std::vector<PulseTrain> pulses;
    std::vector<Step> steps;
    std::vector<Noise> noise;

    static Signal constant(double v);
    // Nothing at all: no level, no component.
    bool empty() const;

    // The sum of two signals (superposition at a node).
    Signal& operator+=(const Signal& other);
    // Every part scaled by k (a resistive divider, a gain).
    Signal& operator*=(double k);
    friend Signal operator*(double k, Signal s) { return s *= k; }
    friend Signal operator+(Signal a, const Signal& b) { return a += b; }

    // The deterministic part at program time t.
    double value(double t) const;
    // What an averaging DC measurement at t sees: the level, the pulse
    // trains' means and the steps as they stand at t.
    double average(double t) const;
    // RMS about that average: sines, pulse trains and noise together.
    double ac_rms() const;
    // RMS of the noise parts together.
    double noise_rms() const;
};

}  // namespace sim
