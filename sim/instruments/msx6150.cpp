// MSX6150 switch unit: 64 relays.
//
// Commands end in "." and may follow one another in a message: "CLO.<list>"
// closes and "OPE.<list>" opens the relays of a list ("1,2"; the list ends
// at the next command or the end), "RST." opens every relay. Upper or lower
// case; blanks are ignored. A word it does not know or a relay outside
// 1..64 is refused: nothing of that message is carried out and the status
// byte shows 0x10 (command error) until it is polled.
#include <string>

#include "sim/instruments/models.h"
#include "sim/instruments/relay_bank.h"

namespace sim {

namespace {

constexpr int kRelays = 64;
constexpr uint8_t kCommandError = 0x10;

class Msx6150 final : public Twin {
public:
    explicit Msx6150(const TwinSetup& s) : Twin(s), relays_(*this, kRelays) {}

    void on_message(std::string_view text) override {
        const std::string m = relay_message(text);
        std::vector<RelayStep> steps;
        size_t i = 0;
        while (i < m.size()) {
            const std::string word = m.substr(i, 4);
            RelayStep st;
            i += 4;
            if (word == "RST.") {
                st.kind = RelayStep::OpenAll;
            } else if (word == "CLO." || word == "OPE.") {
                st.kind = word == "CLO." ? RelayStep::Close : RelayStep::Open;
                if (!take_relay_list(m, i, kRelays, st.relays)) return refuse();
            } else {
                return refuse();
            }
            steps.push_back(std::move(st));
        }
        relays_.run(steps);
    }

    void on_polled(uint8_t) override { set_status(0); }
    bool relay_closed(int n) const override { return relays_.closed(n); }

private:
    void refuse() { set_status(kCommandError); }

    RelayBank relays_;
};

}  // namespace

std::unique_ptr<Twin> make_msx6150(const TwinSetup& s) { return std::make_unique<Msx6150>(s); }

}  // namespace sim
