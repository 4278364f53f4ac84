// RX3100 relay scanner: 100 relays, serving the router (class Rt) and the
// switch matrix (class Sm) alike.
//
// A message is a string of program codes ended by "X" (execute): "C" then a
// list of relays closes them, "Z" then a list opens them, "R" opens every
// relay; several codes may stand before one "X" and a message may hold
// several "X" ("C1,2X", "C1XC2XZ7X", "RX"). Blanks are ignored. A code it
// does not know, a relay outside 1..100 or a list without its "X" is
// refused: nothing of that message is carried out and the status byte shows
// 0x02 (error) until it is polled. There is no service request.
#include <string>

#include "sim/instruments/models.h"
#include "sim/instruments/relay_bank.h"

namespace sim {

namespace {

constexpr int kRelays = 100;
constexpr uint8_t kError = 0x02;

class Rx3100 final : public Twin {
public:
    explicit Rx3100(const TwinSetup& s) : Twin(s), relays_(*this, kRelays) {}

    void on_message(std::string_view text) override {
        const std::string m = relay_message(text);
        std::vector<RelayStep> steps;
        size_t i = 0;
        bool executed = true;
        while (i < m.size()) {
            const char c = m[i++];
            if (c == 'X') {
                executed = true;
                continue;
            }
            executed = false;
            RelayStep st;
            if (c == 'C' || c == 'Z') {
                st.kind = c == 'C' ? RelayStep::Close : RelayStep::Open;
                if (!take_relay_list(m, i, kRelays, st.relays)) return refuse();
            } else if (c == 'R') {
                st.kind = RelayStep::OpenAll;
            } else {
                return refuse();
            }
            steps.push_back(std::move(st));
        }
        if (!executed) return refuse();
        relays_.run(steps);
    }

    void on_polled(uint8_t) override { set_status(0); }
    bool relay_closed(int n) const override { return relays_.closed(n); }

private:
    void refuse() { set_status(kError); }

    RelayBank relays_;
};

}  // namespace

std::unique_ptr<Twin> make_rx3100(const TwinSetup& s) { return std::make_unique<Rx3100>(s); }

}  // namespace sim
