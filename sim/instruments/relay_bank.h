// The contacts of a simulated relay scanner: relays 1..count, each open or
// closed, and what the bench makes of them.
//
//   sim::RelayBank relays(twin, 40);
//   relays.set(3, true);                       // the bench hears relay 3 close
//   std::vector<int> list;
//   if (!sim::relay_list("1,2,12", 40, list)) ... refuse
//
// A relay in the setup's stuck_open set does not close when told to (its
// coil clicks, the contact stays open): the scanner itself cannot tell.
#pragma once

#include <string_view>
#include <vector>

#include "sim/instruments/twin.h"

namespace sim {

// One command of a scanner's message. A scanner checks the whole message
// into steps first, so a message it refuses moves no relay.
struct RelayStep {
    enum Kind { Open, Close, OpenAll, Other } kind = Other;
    std::vector<int> relays;
};

class RelayBank {
public:
    RelayBank(Twin& owner, int count) : owner_(owner), closed_(count + 1, false), commanded_(count + 1, false) {}
    int count() const { return static_cast<int>(closed_.size()) - 1; }
    bool valid(int n) const { return n >= 1 && n <= count(); }
    // Drives relay n; the contact follows unless it is stuck open.
    void set(int n, bool close);
    void open_all();
    // Carries out the steps in order (Other steps are the scanner's own).
    void run(const std::vector<RelayStep>& steps);
    // The contact as it really is.
    bool closed(int n) const { return valid(n) && closed_[n]; }
    // As the scanner was told (what it reports).
    bool commanded(int n) const { return valid(n) && commanded_[n]; }

private:
    Twin& owner_;
    std::vector<bool> closed_;
    std::vector<bool> commanded_;
};

// Relay numbers separated by commas ("1,2,12"), each 1..count; false for
// anything else (an empty list too).
bool relay_list(std::string_view text, int count, std::vector<int>& out);
// The relay list that starts at m[i] (digits and commas) into `out`; i moves
// past it. False as relay_list.
bool take_relay_list(std::string_view m, size_t& i, int count, std::vector<int>& out);
// The message upper-cased, without blanks and tabs.
std::string relay_message(std::string_view text);

}  // namespace sim
