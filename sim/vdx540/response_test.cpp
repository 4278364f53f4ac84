// The path's closed forms against a plain numeric integration of the same
// circuit, and against the textbook values of its filters.
#include "sim/vdx540/response.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Integrates y' = (x - y)/tau_lp for the low pass, then the tail
// (1 + s tau (1+c))/(1 + s tau) as z' = (u - z)/tau, out = u + c (u - z)
// ... written as state equations and stepped in small increments.
struct Circuit {
    double tau_lp, c, tau_tail;
    double y = 0, z = 0;
    double step(double x, double dt) {
        // Low pass.
        y += (x - y) * dt / tau_lp;
        // Tail: out = y + c * (y - z), z follows y with tau_tail.
        const double out = y + c * (y - z);
        z += (y - z) * dt / tau_tail;
        return out;
    }
};

sim::Response circuit_response(double tau_lp, double c, double tau_tail) {
    sim::Response r;
    r.low_pass(tau_lp);
    r.tail(c, tau_tail);
    r.finish();
    return r;
}

TEST(Response, StepResponseMatchesTheIntegratedCircuit) {
    const double tau_lp = 20e-9, c = 0.05, tau_tail = 2e-6;
    const sim::Response r = circuit_response(tau_lp, c, tau_tail);
    Circuit ckt{tau_lp, c, tau_tail};
    const double dt = 0.05e-9;
    double worst = 0;
    for (int k = 1; k <= 200000; ++k) {
        const double out = ckt.step(1.0, dt);
        const double t = k * dt;
        worst = std::max(worst, std::fabs(out - r.edge(t, 0)));
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_NEAR(r.edge(1e-3, 0), 1.0, 1e-9);  // settled
    // 1 + A e^(-t/tau_lp) + B e^(-t/tau_tail), B = c tau_tail / (tau_tail - tau_lp), A = -1 - B.
    const double b = c * tau_tail / (tau_tail - tau_lp);
    EXPECT_NEAR(r.edge(0.2e-6, 0), 1 + b * std::exp(-0.1) - (1 + b) * std::exp(-10), 1e-9);
}

// A periodic train, after many periods through the circuit, against the
// closed-form steady state -- within edges and between them.
TEST(Response, PulseTrainSteadyStateMatchesTheIntegratedCircuit) {
    const double tau_lp = 20e-9, c = -0.04, tau_tail = 3e-6;
    const sim::Response r = circuit_response(tau_lp, c, tau_tail);
    sim::Signal s;
    s.pulses.push_back({-0.45, 0.45, 10e-6, 4e-6, 50e-9, 80e-9, 1e-6});
    Circuit ckt{tau_lp, c, tau_tail};
    const double dt = 0.1e-9;
    double worst = 0;
    const int settle = static_cast<int>(200e-6 / dt);
    for (int k = 0; k < settle + static_cast<int>(10e-6 / dt); ++k) {
        const double t = k * dt;
        const double out = ckt.step(s.value(t), dt);
        if (k >= settle) worst = std::max(worst, std::fabs(out - r.at(s, t + dt)));
    }
    EXPECT_LT(worst, 5e-3);
    // The response's own evaluator for a record gives the same.
    const sim::Response::Output out(r, s);
    for (double t : {1.001e-6, 1.02e-6, 3e-6, 5.01e-6, 9e-6}) EXPECT_NEAR(out.at(t), r.at(s, t), 1e-12);
}

TEST(Response, FilterShapes) {
    sim::Response bw;
    bw.pole_pair(2 * M_PI * 20e6, M_SQRT1_2);
    bw.finish();
    EXPECT_NEAR(bw.magnitude(20e6), M_SQRT1_2, 1e-9);
    EXPECT_NEAR(bw.magnitude(200e6), 0.01, 1e-4);  // 40 dB a decade
    EXPECT_NEAR(bw.dc(), 1, 1e-12);

    sim::Response ac;
    ac.high_pass(1 / (2 * M_PI * 10.0));
    ac.finish();
    EXPECT_NEAR(ac.dc(), 0, 1e-12);
    EXPECT_NEAR(ac.magnitude(10), M_SQRT1_2, 1e-9);
    // A DC level through AC coupling is gone; a sine well above passes.
    sim::Signal s = sim::Signal::constant(2.0);
    s.sines.push_back({0.5, 10e3, 0});
    EXPECT_NEAR(ac.at(s, 0.25e-4), 0.5, 1e-3);

    // Two equal poles (moved apart by parts per million) still make 1/(1+s tau)^2.
    sim::Response two;
    two.low_pass(1e-6);
    two.low_pass(1e-6);
    two.finish();
    const double t = 2e-6;
    EXPECT_NEAR(two.edge(t, 0), 1 - std::exp(-2.0) * (1 + 2.0), 1e-4);
}

// A linear edge is the step response averaged over the edge.
TEST(Response, RampEdges) {
    sim::Response r;
    r.low_pass(1e-6);
    r.finish();
    const double rise = 2e-6;
    // Well after the edge: the exponential times the ramp's factor.
    const double t = 5e-6;
    const double want = 1 - std::exp(-t / 1e-6) * (std::exp(1.0) - std::exp(-1.0)) / 2.0;
    EXPECT_NEAR(r.edge(t, rise), want, 1e-9);
    // Halfway up the ramp (its 50 % point): the average of the step over the first half.
    EXPECT_NEAR(r.edge(0, rise), (1.0 - (1 - std::exp(-1.0))) / 2.0, 1e-9);
    EXPECT_EQ(r.edge(-1.1e-6, rise), 0);
}

}  // namespace
