// The bench's wiring: what the relays of the router's scanners and the
// operator's cables join on the signal network, as r_config describes the
// station.
//
// Each label of r_config names a place on the bench:
//   an instrument's output or input  PS_OUT, PS2_OUT, DMM_IN, SG_OUT, FG_OUT,
//                                    PG_OUT, ATTEN_OUT, SG253, SG254, and in
//                                    general <CLASS>[<unit>]_OUT / _IN
//   a DUT input                      CHn: the cable end at the DUT (a tee),
//                                    joined to the DUT's input terminal
//                                    DUT.CHn through the contact resistance
//                                    of the input (CABLE_RES, 0.05-0.15 Ohm)
//   a power splitter                 CHn_CHm: a resistive splitter, one 50 Ohm
//                                    arm to each input
//   a DUT input with the multimeter  CHn_WDM: CHn with the multimeter teed in
//
// A relay path of r_config is made while every relay its close command
// closes is closed (a relay that does not close breaks every path through
// it); a cable of section 2 while the operator has it plugged; a control
// setting is handed to whoever set up that control. A path or port whose
// label names no place on this bench is listed in unplaced() and makes
// nothing.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/bench/signal_net.h"
#include "sim/bench/station_files.h"

namespace sim {

class Wiring {
public:
    // `places` maps instrument labels to terminals ("PS_OUT" -> "Ps1.OUT");
    // the CHn labels are the wiring's own. `seed` draws the contact
    // resistances.
    Wiring(SignalNet& net, const RouterWiring& config, const std::map<std::string, std::string>& places,
           uint64_t seed);

    // A contact of relay unit `unit` (its Rt unit) opened or closed.
    void relay_changed(int unit, int relay, bool closed);
    // The operator plugged or pulled cable connection n of r_config, or set
    // control connection n to its setting. False when n is no connection.
    bool make_connection(int number);
    bool break_connection(int number);
    bool connection_made(int number) const;

    // Who wants to hear a control being set ("PULSE GENERATOR AMPLITUDE
    // control" -> "2.0Vpp"); the last setting of every control is kept.
    void on_control(const std::string& name, std::function<void(const std::string& setting)> listener);
    const std::map<std::string, std::string>& controls() const { return controls_; }
    // Sets a control by its name (the operator following an instruction
    // that is not a router connection).
    void set_control(const std::string& name, const std::string& setting);

    const RouterWiring& config() const { return config_; }
    const std::vector<std::string>& unplaced() const { return unplaced_; }
    // The resistance from the DUT tee CHn to the DUT's input (CABLE_RES).
    double cable_resistance(int channel) const;
    // Whether the relay path a:b (either order) is made now.
    bool path_made(const std::string& a, const std::string& b) const;

private:
    struct Fixture {
        std::vector<SignalNet::Link> links;
        std::vector<std::pair<int, int>> relays;  // (unit, relay) that must all be closed
        bool made = false;
    };
    // Where a label attaches: the terminal a link from the other side goes
    // to, and the links of the label's own hardware (splitter arms, a tee).
    bool place(const std::string& label, const std::string& owner, SignalNet::Terminal& at,
               std::vector<SignalNet::Link>& own);
    SignalNet::Terminal channel_node(int n);
    void set_fixture(Fixture& f, bool made);
    void refresh(Fixture& f);

    SignalNet& net_;
    RouterWiring config_;
    std::map<std::string, std::string> places_;
    uint64_t seed_;
    std::map<int, SignalNet::Terminal> channels_;
    std::map<int, double> cable_res_;
    std::vector<Fixture> paths_;  // one per path of the configuration (index as config_.paths)
    std::map<int, Fixture> cables_;
    std::set<std::pair<int, int>> closed_;
    std::multimap<std::pair<int, int>, size_t> by_relay_;
    std::set<int> made_connections_;
    std::map<std::string, std::string> controls_;
    std::multimap<std::string, std::function<void(const std::string&)>> listeners_;
    std::vector<std::string> unplaced_;
};

}  // namespace sim
