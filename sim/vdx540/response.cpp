#include "sim/vdx540/response.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sim {

namespace {

using C = Response::C;

// (e^z - 1) / z, also for small z.
C phi1(C z) {
    if (std::abs(z) < 1e-4) return 1.0 + z / 2.0 + z * z / 6.0;
    return (std::exp(z) - 1.0) / z;
}

}  // namespace

void Response::low_pass(double tau) {
    section({C(-1 / tau, 0)}, {});
}

void Response::high_pass(double tau) {
    if (finished_) throw std::logic_error("Response: a section after finish()");
    // s tau / (1 + s tau): a zero at 0, so its gain is set at high frequency.
    poles_.push_back(C(-1 / tau, 0));
    zeros_.push_back(C(0, 0));
}

void Response::tail(double c, double tau) {
    if (std::fabs(1 + c) < 1e-12) {
        low_pass(tau);
        return;
    }
    section({C(-1 / tau, 0)}, {C(-1 / (tau * (1 + c)), 0)});
}

void Response::pole_pair(double wn, double zeta) {
    if (zeta < 1) {
        const double w = wn * std::sqrt(1 - zeta * zeta);
        section({C(-wn * zeta, w), C(-wn * zeta, -w)}, {});
    } else {
        const double d = wn * std::sqrt(zeta * zeta - 1);
        section({C(-wn * zeta + d, 0), C(-wn * zeta - d, 0)}, {});
    }
}

void Response::section(const std::vector<C>& poles, const std::vector<C>& zeros) {
    if (finished_) throw std::logic_error("Response: a section after finish()");
    // DC gain 1: the product of the poles over the product of the zeros.
    C k = 1;
    for (const C& p : poles) k *= -p;
    for (const C& z : zeros) k /= -z;
    gain_ *= k.real();
    poles_.insert(poles_.end(), poles.begin(), poles.end());
    zeros_.insert(zeros_.end(), zeros.begin(), zeros.end());
}

void Response::finish() {
    if (finished_) return;
    finished_ = true;
    // A zero on a pole cancels it.
    for (size_t i = 0; i < zeros_.size();) {
        bool cancelled = false;
        for (size_t k = 0; k < poles_.size(); ++k) {
            if (std::abs(zeros_[i] - poles_[k]) <= 1e-12 * std::abs(poles_[k])) {
                poles_.erase(poles_.begin() + static_cast<long>(k));
                zeros_.erase(zeros_.begin() + static_cast<long>(i));
                cancelled = true;
                break;
            }
        }
        if (!cancelled) ++i;
    }
    if (zeros_.size() > poles_.size()) throw std::logic_error("Response: more zeros than poles");
    // Partial fractions need distinct poles: coincident ones are moved
    // apart by a few parts per million, far below anything measurable.
    for (size_t i = 0; i < poles_.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (std::abs(poles_[i] - poles_[j]) < 1e-6 * std::abs(poles_[i]))
                poles_[i] *= 1.0 + 1e-5 * static_cast<double>(i + 1);
        }
    }
    direct_ = zeros_.size() == poles_.size() ? gain_ : 0;
    C h0 = gain_;
    for (const C& z : zeros_) h0 *= -z;
    for (const C& p : poles_) h0 /= -p;
    dc_ = h0.real();
    residue_.clear();
    q_.clear();
    for (size_t k = 0; k < poles_.size(); ++k) {
        C r = gain_;
        for (const C& z : zeros_) r *= poles_[k] - z;
        for (size_t j = 0; j < poles_.size(); ++j) {
            if (j != k) r /= poles_[k] - poles_[j];
        }
        residue_.push_back(r);
        q_.push_back(r / poles_[k]);
    }
}

C Response::at_frequency(double f) const {
    const C s(0, 2 * M_PI * f);
    C h = gain_;
    for (const C& z : zeros_) h *= s - z;
    for (const C& p : poles_) h /= s - p;
    return h;
}

C Response::edge_term(int k, double dt, double rise) const {
    const C s = poles_[static_cast<size_t>(k)];
    if (rise <= 0) return dt >= 0 && s.real() * dt > -700 ? std::exp(s * dt) : C(0);
    if (dt < -rise / 2 || s.real() * dt < -700) return 0;
    // The exponential of a ramp from -rise/2 to min(rise/2, dt).
    const double m = std::min(rise / 2, dt);
    const double w = rise / 2 + m;
    return std::exp(s * (dt - m)) * phi1(s * w) * (w / rise);
}

double Response::edge(double dt, double rise) const {
    double ramp;
    if (rise <= 0) {
        ramp = dt >= 0 ? 1 : 0;
    } else {
        ramp = std::clamp((dt + rise / 2) / rise, 0.0, 1.0);
    }
    double y = dc_ * ramp;
    for (size_t k = 0; k < q_.size(); ++k) y += (q_[k] * edge_term(static_cast<int>(k), dt, rise)).real();
    return y;
}

double Response::level_part(const Signal& s, double t) const {
    double y = dc_ * s.dc;
    for (const Step& st : s.steps) y += dc_ * st.before + (st.after - st.before) * edge(t - st.at, st.rise);
    return y;
}

double Response::sine_part(const Signal& s, double t) const {
    double y = 0;
    for (const Sine& sn : s.sines) {
        const C h = at_frequency(sn.frequency);
        y += sn.amplitude * std::abs(h) * std::sin(2 * M_PI * sn.frequency * t + sn.phase + std::arg(h));
    }
    return y;
}

double Response::pulse_part(const Signal& s, double t) const {
    Signal only;
    only.pulses = s.pulses;
    return Output(*this, only).at(t);
}

Response::Output::Output(const Response& r, const Signal& s) : r_(r), s_(s) {
    level_ = r.dc_ * s.dc;
    for (const sim::Sine& sn : s.sines) {
        const C h = r.at_frequency(sn.frequency);
        sines_.push_back({sn.amplitude * std::abs(h), 2 * M_PI * sn.frequency, sn.phase + std::arg(h)});
    }
    for (const PulseTrain& p : s.pulses) {
        level_ += r.dc_ * p.low;
        if (p.high == p.low || p.period <= 0) continue;
        Train tr{p, {}, {}, {}};
        for (const C& sk : r.poles_) {
            tr.inverse.push_back(1.0 / (1.0 - std::exp(sk * p.period)));
            tr.rise_ramp.push_back(phi1(sk * p.rise));
            tr.fall_ramp.push_back(phi1(sk * p.fall));
        }
        trains_.push_back(std::move(tr));
    }
    constant_ = sines_.empty() && trains_.empty() && s.steps.empty();
}

double Response::Output::at(double t) const {
    double y = level_;
    for (const Step& st : s_.steps) y += r_.dc_ * st.before + (st.after - st.before) * r_.edge(t - st.at, st.rise);
    for (const Sine& sn : sines_) y += sn.amplitude * std::sin(sn.omega * t + sn.phase);
    for (const Train& tr : trains_) {
        const PulseTrain& p = tr.p;
        const double P = p.period;
        auto since = [&](double at, double edge) {
            double u = std::fmod(t - at + edge / 2, P);
            if (u < 0) u += P;
            return u - edge / 2;
        };
        const double trise = since(p.delay, p.rise);
        const double tfall = since(p.delay + p.width, p.fall);
        const double amp = p.high - p.low;
        double v = r_.dc_ * (p.value(t) - p.low) / amp;
        for (size_t k = 0; k < r_.q_.size(); ++k) {
            const C sk = r_.poles_[k];
            auto decayed = [&](double dt, const C& ramp, double edge) -> C {
                // The latest edge exactly, the ones a period and more
                // earlier in closed form: each a whole ramp, decayed since.
                const C recent = r_.edge_term(static_cast<int>(k), dt, edge);
                const C exponent = sk * (dt - edge / 2 + P);
                if (exponent.real() < -700) return recent;
                return recent + std::exp(exponent) * ramp * tr.inverse[k];
            };
            v += (r_.q_[k] * (decayed(trise, tr.rise_ramp[k], p.rise) - decayed(tfall, tr.fall_ramp[k], p.fall))).real();
        }
        y += amp * v;
    }
    return y;
}

double Response::at(const Signal& s, double t) const { return level_part(s, t) + sine_part(s, t) + pulse_part(s, t); }

double Response::noise_bandwidth(double b) const {
    if (b <= 0) return 0;
    const double ref = std::fabs(dc_) > 1e-12 ? dc_ * dc_ : std::norm(at_frequency(b));
    if (ref <= 0) return 0;
    // Simpson on a log-spaced grid from b/1e6 (the flat part below counts whole).
    const int n = 200;
    const double lo = b * 1e-6;
    const double ratio = std::log(b / lo);
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double f = lo * std::exp(ratio * i / n);
        const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        sum += w * std::norm(at_frequency(f)) * f;
    }
    const double integral = sum * ratio / (3 * n) + lo * std::norm(at_frequency(lo));
    return integral / ref;
}

}  // namespace sim
