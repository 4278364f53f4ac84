// The signal network of the simulated bench: every instrument output and
// input and every DUT channel is a terminal; relay contacts and the
// operator's cables are links between terminals that are made or broken.
//
// Each terminal is single-ended against the bench ground (the coax shields).
// A device sets what stands on its own terminals -- a source, a load, or
// both -- and asks what arrives there:
//
//   sim::SignalNet net;
//   auto ps  = net.terminal("Ps1.OUT");
//   auto ch1 = net.terminal("DUT.CH1");
//   auto rly = net.link(ps, ch1, 0.1, "Rt1 relay 3");      // open until closed
//   net.drive_voltage(ps, sim::Signal::constant(5.0), 0.005, 0.1);  // 5 V, 5 mOhm, 100 mA limit
//   net.set_load(ch1, 50.0, 11e-12);                        // the DUT's 50 Ohm input
//   net.set_closed(rly, true);
//   double v = net.dc_at(ch1);                              // 4.99 V
//   sim::Signal s = net.signal_at(ch1);                     // the whole description
//
// Sources are Thevenin equivalents whose open-circuit signal is a Signal
// with a source resistance, optionally limited in current (a supply in
// voltage mode); or current sources with a compliance voltage (a supply in
// current mode, an ohmmeter's test current). A source beyond its limit
// turns into the limit, as a real supply crosses over. Links and loads are
// resistive; capacitances are summed per node and reported with the node's
// source resistance, so a receiver can apply the pole they make itself.
// Every terminal leaks 1 TOhm to ground (insulation), so nothing floats: a
// terminal that no made path reaches gets nothing.
//
// The network is solved again lazily, at the first query after a change.
// watch() tells a device that something changed (it may then look again,
// or arm a timer); the callbacks run at once, inside the change.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench/signal.h"

namespace sim {

class SignalNet {
public:
    using Terminal = int;
    using Link = int;
    static constexpr Terminal kNone = -1;
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    SignalNet() = default;
    SignalNet(const SignalNet&) = delete;
    SignalNet& operator=(const SignalNet&) = delete;

    // ---- terminals ----
    // The terminal of that name, made when it is not there yet.
    Terminal terminal(std::string_view name);
    // The terminal of that name, or kNone.
    Terminal find(std::string_view name) const;
    const std::string& name(Terminal t) const;
    int terminal_count() const { return static_cast<int>(terms_.size()); }

    // ---- what a device puts on its terminal (each call replaces the last) ----
    // A Thevenin source: open-circuit signal, source resistance (at least
    // 100 uOhm), current limit (kInf: none).
    void drive_voltage(Terminal t, const Signal& open_circuit, double r_source, double current_limit = kInf);
    // A current source (amperes out of the terminal) with a compliance
    // voltage and an optional shunt resistance (kInf: none).
    void drive_current(Terminal t, const Signal& amps, double compliance, double r_shunt = kInf);
    // No source on the terminal any more.
    void release(Terminal t);
    // The terminal's own load to ground (kInf resistance: none), with its
    // shunt capacitance.
    void set_load(Terminal t, double resistance, double capacitance = 0);
    double load_resistance(Terminal t) const;

    // ---- links ----
    // A link between two terminals, broken until set_closed. A resistance
    // below 100 uOhm counts as 100 uOhm.
    Link link(Terminal a, Terminal b, double resistance, std::string name);
    void set_closed(Link l, bool closed);
    bool closed(Link l) const;
    const std::string& link_name(Link l) const;
    Terminal link_end(Link l, int which) const;  // which 0 or 1
    int link_count() const { return static_cast<int>(links_.size()); }

    // ---- queries ----
    // The signal at the terminal, every source and load of its node in.
    const Signal& signal_at(Terminal t);
    // Its average at the current program time (what a DC meter sees).
    double dc_at(Terminal t);
    // The resistance from the terminal's node to ground with every source
    // at zero and every load in: with capacitance_at, the pole at the node.
    double source_resistance(Terminal t);
    // The shunt capacitance of the terminal's node (every terminal that the
    // made links join to it).
    double capacitance_at(Terminal t);
    // The resistance seen from the terminal into the rest of the network,
    // the terminal's own source and load taken away and every other source
    // at zero; kInf when no made link reaches the terminal.
    double resistance_seen(Terminal t);
    // The DC current the terminal's source delivers out of the terminal
    // (0 without a source).
    double current_out(Terminal t);
    // The terminal's source is at its limit (current limit of a voltage
    // source, compliance of a current source).
    bool limiting(Terminal t);
    // Both terminals belong to one node: made links join them.
    bool joined(Terminal a, Terminal b);

    // ---- change notification ----
    // Bumped at every change of a source, load or link.
    uint64_t generation() const { return generation_; }
    int watch(std::function<void()> callback);
    void unwatch(int id);

private:
    enum class Drive { None, Voltage, Current };
    struct Term {
        std::string name;
        Drive drive = Drive::None;
        Signal signal;
        double r_source = kInf;  // voltage: source resistance; current: shunt
        double limit = kInf;     // voltage: current limit; current: compliance
        double r_load = kInf;
        double c_load = 0;
        // Solution
        int comp = -1;
        int node = -1;
        bool solved_signal = false;
        Signal at;
        bool limited = false;
        double dc_out = 0;  // current delivered
    };
    struct LinkRec {
        Terminal a, b;
        double r;
        std::string name;
        bool closed = false;
    };
    struct Comp {
        std::vector<Terminal> nodes;
        std::vector<Terminal> sources;  // terminals with a drive
        // weights[node * sources.size() + k]: node voltage per unit of source k's effective signal
        std::vector<double> weights;
        std::vector<Signal> effective;  // each source's signal as it acts (limits applied)
        std::vector<double> zdiag;      // driving-point resistance per node
        double capacitance = 0;
    };

    void changed();
    void solve();
    void solve_comp(Comp& c);
    // Adds the conductance of every made link of component `comp` to the
    // n x n nodal matrix a.
    void stamp_links(std::vector<double>& a, int n, int comp) const;
    Term& term(Terminal t);
    const Term& term(Terminal t) const;

    std::vector<Term> terms_;
    std::vector<LinkRec> links_;
    std::vector<Comp> comps_;
    bool dirty_ = true;
    uint64_t generation_ = 0;
    struct Watcher {
        int id;
        std::function<void()> cb;
    };
    std::vector<Watcher> watchers_;
    int next_watch_ = 1;
};

}  // namespace sim
