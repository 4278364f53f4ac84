// A linear response of the unit's signal path, applied to a structured
// signal analytically: DC levels, sines, steps and periodic pulse trains
// come out exactly as the path's poles and zeros make them.
//
// The path is a cascade of sections, each a gain with real or complex poles
// and zeros; the cascade is expanded into partial fractions once, so a step
// response is a sum of exponentials and a periodic train sums its past edges
// in closed form:
//
//   sim::Response r;
//   r.low_pass(1 / (2 * M_PI * 450e6));   // a pole
//   r.tail(0.04, 2e-6);                   // step response 1 + 0.04 e^(-t/2us)
//   r.finish();
//   r.at(signal, t)                       // the path's output at program time t
//   r.gain(100e6)                         // |H| at 100 MHz
//
// A new effect of the path (HF peaking, a notch) is one more section.
#pragma once

#include <complex>
#include <vector>

#include "sim/bench/signal.h"

namespace sim {

class Response {
public:
    using C = std::complex<double>;

    // Sections (before finish()).
    void gain(double k) { gain_ *= k; }
    void low_pass(double tau);   // 1 / (1 + s tau)
    void high_pass(double tau);  // s tau / (1 + s tau)
    // Step response 1 + c e^(-t/tau): (1 + s tau (1 + c)) / (1 + s tau).
    void tail(double c, double tau);
    // Two poles at -wn (zeta +- j sqrt(1 - zeta^2)), DC gain 1.
    void pole_pair(double wn, double zeta);
    // A general section: DC gain 1, its poles and zeros (s-plane, in pairs
    // where complex).
    void section(const std::vector<C>& poles, const std::vector<C>& zeros);
    // Expands the cascade; after it the section calls above are refused.
    void finish();

    // The transfer function at frequency f (Hz), and at DC.
    C at_frequency(double f) const;
    double dc() const { return dc_; }
    double magnitude(double f) const { return std::abs(at_frequency(f)); }

    // The output for the signal at program time t.
    double at(const Signal& s, double t) const;
    // The output's parts: the signal's level and steps, its sines, and its
    // pulse trains (each a periodic steady state).
    double level_part(const Signal& s, double t) const;
    double sine_part(const Signal& s, double t) const;
    double pulse_part(const Signal& s, double t) const;
    // The response to one unit step with a linear edge of `rise` seconds
    // whose 50 % point was `dt` seconds ago.
    double edge(double dt, double rise) const;

    // The equivalent noise bandwidth of the path for white noise of
    // bandwidth b: the integral of |H|^2 up to b, over |H(0)|^2 (or 1).
    double noise_bandwidth(double b) const;

    // The response to one signal, prepared for many instants (a record):
    // the path's gains at the signal's frequencies and its pulse trains'
    // decays are worked out once.
    class Output {
    public:
        Output(const Response& r, const Signal& s);
        double at(double t) const;
        // The signal does not change with time (a level, steps long past).
        bool constant() const { return constant_; }

    private:
        struct Sine {
            double amplitude, omega, phase;
        };
        struct Train {
            PulseTrain p;
            std::vector<C> inverse;    // per pole: 1 / (1 - e^(pole period)), the sum over the periods
            std::vector<C> rise_ramp;  // per pole: a whole rising edge's ramp factor, phi1(pole rise)
            std::vector<C> fall_ramp;
        };
        const Response& r_;
        const Signal& s_;
        double level_ = 0;
        std::vector<Sine> sines_;
        std::vector<Train> trains_;
        bool constant_ = true;
    };

private:
    // The part of an edge `dt` after its 50 % point for pole k.
    C edge_term(int k, double dt, double rise) const;

    double gain_ = 1;
    std::vector<C> poles_;
    std::vector<C> zeros_;
    bool finished_ = false;
    // After finish(): H(s) = direct_ + sum residue_k / (s - pole_k);
    // the step response is dc_ + sum q_k e^(pole_k t), q_k = residue_k / pole_k.
    double direct_ = 0;
    double dc_ = 1;
    std::vector<C> residue_;
    std::vector<C> q_;
};

}  // namespace sim
