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

class RelayBank {
public:
    RelayBank(Twin& owner, int count) : owner_(owner), closed_(count + 1, false), commanded_(count + 1, false) {}
    int count() const { return static_cast<int>(closed_.size()) - 1; }
    bool valid(int n) const { return n >= 1 && n <= count(); }
    // Drives relay n; the contact follows unless it is stuck open.
    void set(int n, bool close);
    void open_all();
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

}  // namespace sim
