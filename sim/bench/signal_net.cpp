#include "sim/bench/signal_net.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "platform/clock.h"

namespace sim {

namespace {

constexpr double kMinR = 1e-4;      // a made contact or a stiff source: 100 uOhm
constexpr double kLeak = 1e-12;     // insulation of every terminal: 1 TOhm
constexpr double kClampR = 1e-3;    // a current source held at its compliance
constexpr int kLimitPasses = 8;

double now_s() { return static_cast<double>(plat::clock_us()) / 1e6; }

// Factorises the n x n matrix a (row-major) in place with partial pivoting.
void lu_factor(std::vector<double>& a, int n, std::vector<int>& piv) {
    piv.resize(n);
    for (int k = 0; k < n; ++k) {
        int p = k;
        double best = std::fabs(a[k * n + k]);
        for (int i = k + 1; i < n; ++i) {
            const double v = std::fabs(a[i * n + k]);
            if (v > best) {
                best = v;
                p = i;
            }
        }
        piv[k] = p;
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
        }
        const double d = a[k * n + k];
        // The leak keeps every diagonal positive: a zero pivot cannot occur.
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / d;
            a[i * n + k] = f;
            if (f == 0) continue;
            for (int j = k + 1; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
        }
    }
}

// Solves with the factors for one right-hand side b (in place).
void lu_solve(const std::vector<double>& a, int n, const std::vector<int>& piv, double* b) {
    for (int k = 0; k < n; ++k) {
        if (piv[k] != k) std::swap(b[k], b[piv[k]]);
        for (int i = k + 1; i < n; ++i) b[i] -= a[i * n + k] * b[k];
    }
    for (int k = n - 1; k >= 0; --k) {
        double s = b[k];
        for (int j = k + 1; j < n; ++j) s -= a[k * n + j] * b[j];
        b[k] = s / a[k * n + k];
    }
}

int find_root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The same plain level as before: a drive that changes nothing (a meter
// re-applying its input at every reading) is no change of the network.
bool same_level(const Signal& a, const Signal& b) {
    auto plain = [](const Signal& s) { return s.sines.empty() && s.pulses.empty() && s.steps.empty() && s.noise.empty(); };
    return plain(a) && plain(b) && a.dc == b.dc;
}

}  // namespace

SignalNet::Term& SignalNet::term(Terminal t) {
    if (t < 0 || t >= terminal_count()) throw std::out_of_range("signal network: no such terminal");
    return terms_[t];
}

const SignalNet::Term& SignalNet::term(Terminal t) const {
    if (t < 0 || t >= terminal_count()) throw std::out_of_range("signal network: no such terminal");
    return terms_[t];
}

SignalNet::Terminal SignalNet::terminal(std::string_view name) {
    if (const Terminal t = find(name); t != kNone) return t;
    terms_.push_back(Term{});
    terms_.back().name = std::string(name);
    changed();
    return terminal_count() - 1;
}

SignalNet::Terminal SignalNet::find(std::string_view name) const {
    for (int i = 0; i < terminal_count(); ++i) {
        if (terms_[i].name == name) return i;
    }
    return kNone;
}

const std::string& SignalNet::name(Terminal t) const { return term(t).name; }

void SignalNet::drive_voltage(Terminal t, const Signal& open_circuit, double r_source, double current_limit) {
    Term& x = term(t);
    const double limit = current_limit > 0 ? current_limit : 0;
    if (x.drive == Drive::Voltage && same_level(x.signal, open_circuit) && x.r_source == std::max(r_source, kMinR) &&
        x.limit == limit)
        return;
    x.drive = Drive::Voltage;
    x.signal = open_circuit;
    x.r_source = std::max(r_source, kMinR);
    x.limit = limit;
    changed();
}

void SignalNet::drive_current(Terminal t, const Signal& amps, double compliance, double r_shunt) {
    Term& x = term(t);
    if (x.drive == Drive::Current && same_level(x.signal, amps) && x.r_source == std::max(r_shunt, kMinR) &&
        x.limit == std::fabs(compliance))
        return;
    x.drive = Drive::Current;
    x.signal = amps;
    x.r_source = std::max(r_shunt, kMinR);
    x.limit = std::fabs(compliance);
    changed();
}

void SignalNet::release(Terminal t) {
    Term& x = term(t);
    if (x.drive == Drive::None) return;
    x.drive = Drive::None;
    x.signal = Signal{};
    changed();
}

void SignalNet::set_load(Terminal t, double resistance, double capacitance) {
    Term& x = term(t);
    const double r = resistance <= 0 ? kMinR : std::max(resistance, kMinR);
    if (x.r_load == r && x.c_load == capacitance) return;
    x.r_load = r;
    x.c_load = capacitance;
    changed();
}

double SignalNet::load_resistance(Terminal t) const { return term(t).r_load; }

SignalNet::Link SignalNet::link(Terminal a, Terminal b, double resistance, std::string name) {
    term(a);
    term(b);
    links_.push_back(LinkRec{a, b, std::max(resistance, kMinR), std::move(name)});
    return link_count() - 1;
}

void SignalNet::set_closed(Link l, bool closed) {
    if (l < 0 || l >= link_count()) throw std::out_of_range("signal network: no such link");
    if (links_[l].closed == closed) return;
    links_[l].closed = closed;
    changed();
}

bool SignalNet::closed(Link l) const { return links_.at(l).closed; }
const std::string& SignalNet::link_name(Link l) const { return links_.at(l).name; }
SignalNet::Terminal SignalNet::link_end(Link l, int which) const {
    return which == 0 ? links_.at(l).a : links_.at(l).b;
}

void SignalNet::changed() {
    dirty_ = true;
    ++generation_;
    // A callback may unwatch itself: iterate over a copy.
    const std::vector<Watcher> w = watchers_;
    for (const Watcher& x : w) x.cb();
}

int SignalNet::watch(std::function<void()> callback) {
    watchers_.push_back(Watcher{next_watch_, std::move(callback)});
    return next_watch_++;
}

void SignalNet::unwatch(int id) {
    std::erase_if(watchers_, [id](const Watcher& w) { return w.id == id; });
}

void SignalNet::solve() {
    if (!dirty_) return;
    dirty_ = false;
    const int n = terminal_count();
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (const LinkRec& l : links_) {
        if (!l.closed) continue;
        const int ra = find_root(parent, l.a);
        const int rb = find_root(parent, l.b);
        if (ra != rb) parent[ra] = rb;
    }
    comps_.clear();
    std::vector<int> comp_of_root(n, -1);
    for (int i = 0; i < n; ++i) {
        const int r = find_root(parent, i);
        if (comp_of_root[r] < 0) {
            comp_of_root[r] = static_cast<int>(comps_.size());
            comps_.emplace_back();
        }
        Comp& c = comps_[comp_of_root[r]];
        terms_[i].comp = comp_of_root[r];
        terms_[i].node = static_cast<int>(c.nodes.size());
        terms_[i].solved_signal = false;
        terms_[i].limited = false;
        terms_[i].dc_out = 0;
        c.nodes.push_back(i);
        if (terms_[i].drive != Drive::None) c.sources.push_back(i);
        c.capacitance += terms_[i].c_load;
    }
    for (Comp& c : comps_) solve_comp(c);
}

void SignalNet::stamp_links(std::vector<double>& a, int n, int comp) const {
    for (const LinkRec& l : links_) {
        if (!l.closed || terms_[l.a].comp != comp) continue;
        const int i = terms_[l.a].node;
        const int j = terms_[l.b].node;
        if (i == j) continue;
        const double g = 1 / l.r;
        a[i * n + i] += g;
        a[j * n + j] += g;
        a[i * n + j] -= g;
        a[j * n + i] -= g;
    }
}

void SignalNet::solve_comp(Comp& c) {
    const int n = static_cast<int>(c.nodes.size());
    const int m = static_cast<int>(c.sources.size());
    // How each source acts in this pass: as a voltage source (with r) or a
    // current source (with a shunt), and with which signal.
    struct Act {
        bool voltage;
        double r;
        Signal sig;
    };
    std::vector<Act> act(m);
    for (int k = 0; k < m; ++k) {
        const Term& s = terms_[c.sources[k]];
        act[k] = Act{s.drive == Drive::Voltage, s.r_source, s.signal};
    }
    std::vector<double> a;
    std::vector<int> piv;
    std::vector<double> w;
    std::vector<double> vdc(n);
    const double t = now_s();
    for (int pass = 0; pass < kLimitPasses; ++pass) {
        a.assign(static_cast<size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
            const Term& x = terms_[c.nodes[i]];
            double g = kLeak;
            if (std::isfinite(x.r_load)) g += 1 / x.r_load;
            a[i * n + i] += g;
        }
        stamp_links(a, n, terms_[c.nodes[0]].comp);
        for (int k = 0; k < m; ++k) {
            const int i = terms_[c.sources[k]].node;
            if (std::isfinite(act[k].r)) a[i * n + i] += 1 / act[k].r;
        }
        lu_factor(a, n, piv);
        // One column per source: the node voltages per unit of its signal.
        w.assign(static_cast<size_t>(n) * m, 0.0);
        std::vector<double> col(n);
        for (int k = 0; k < m; ++k) {
            std::fill(col.begin(), col.end(), 0.0);
            const int i = terms_[c.sources[k]].node;
            col[i] = act[k].voltage ? 1 / act[k].r : 1.0;
            lu_solve(a, n, piv, col.data());
            for (int r = 0; r < n; ++r) w[r * m + k] = col[r];
        }
        for (int r = 0; r < n; ++r) {
            double v = 0;
            for (int k = 0; k < m; ++k) v += w[r * m + k] * act[k].sig.average(t);
            vdc[r] = v;
        }
        // Limits: a source beyond its limit is held at it, and the network
        // solved again.
        bool again = false;
        for (int k = 0; k < m; ++k) {
            Term& s = terms_[c.sources[k]];
            if (s.limited) continue;
            const double v = vdc[s.node];
            if (s.drive == Drive::Voltage && std::isfinite(s.limit)) {
                const double i_out = (act[k].sig.average(t) - v) / act[k].r;
                if (std::fabs(i_out) > s.limit * (1 + 1e-9)) {
                    act[k] = Act{false, kInf, Signal::constant(std::copysign(s.limit, i_out))};
                    s.limited = true;
                    again = true;
                }
            } else if (s.drive == Drive::Current && std::fabs(v) > s.limit * (1 + 1e-9)) {
                act[k] = Act{true, kClampR, Signal::constant(std::copysign(s.limit, v))};
                s.limited = true;
                again = true;
            }
        }
        if (!again) break;
    }
    c.weights = w;
    c.effective.resize(m);
    for (int k = 0; k < m; ++k) {
        c.effective[k] = act[k].sig;
        Term& s = terms_[c.sources[k]];
        const double v = vdc[s.node];
        const double sig = act[k].sig.average(t);
        if (act[k].voltage) {
            s.dc_out = (sig - v) / act[k].r;
        } else {
            s.dc_out = sig - (std::isfinite(act[k].r) ? v / act[k].r : 0.0);
        }
    }
    // Driving-point resistance of every node, sources at zero.
    c.zdiag.assign(n, 0.0);
    std::vector<double> col(n);
    for (int i = 0; i < n; ++i) {
        std::fill(col.begin(), col.end(), 0.0);
        col[i] = 1.0;
        lu_solve(a, n, piv, col.data());
        c.zdiag[i] = col[i];
    }
}

const Signal& SignalNet::signal_at(Terminal t) {
    solve();
    Term& x = term(t);
    if (!x.solved_signal) {
        const Comp& c = comps_[x.comp];
        const int m = static_cast<int>(c.sources.size());
        Signal s;
        for (int k = 0; k < m; ++k) {
            const double wgt = c.weights[x.node * m + k];
            if (wgt != 0) s += wgt * c.effective[k];
        }
        x.at = std::move(s);
        x.solved_signal = true;
    }
    return x.at;
}

double SignalNet::dc_at(Terminal t) { return signal_at(t).average(now_s()); }

double SignalNet::source_resistance(Terminal t) {
    solve();
    const Term& x = term(t);
    return comps_[x.comp].zdiag[x.node];
}

double SignalNet::capacitance_at(Terminal t) {
    solve();
    return comps_[term(t).comp].capacitance;
}

double SignalNet::resistance_seen(Terminal t) {
    solve();
    const Term& x = term(t);
    const Comp& c = comps_[x.comp];
    const int n = static_cast<int>(c.nodes.size());
    if (n == 1) return kInf;
    std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        const Term& y = terms_[c.nodes[i]];
        double g = kLeak;
        if (c.nodes[i] != t) {
            if (std::isfinite(y.r_load)) g += 1 / y.r_load;
            if (y.drive != Drive::None && std::isfinite(y.r_source)) g += 1 / y.r_source;
        }
        a[i * n + i] += g;
    }
    stamp_links(a, n, x.comp);
    std::vector<int> piv;
    lu_factor(a, n, piv);
    std::vector<double> col(n, 0.0);
    col[x.node] = 1.0;
    lu_solve(a, n, piv, col.data());
    return col[x.node];
}

double SignalNet::current_out(Terminal t) {
    solve();
    return term(t).dc_out;
}

bool SignalNet::limiting(Terminal t) {
    solve();
    return term(t).limited;
}

bool SignalNet::joined(Terminal a, Terminal b) {
    solve();
    return term(a).comp == term(b).comp;
}

}  // namespace sim
