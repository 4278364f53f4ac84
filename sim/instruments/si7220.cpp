// SI7220 relay scanner: nine card slots of 30 relays each that make the
// router's signal paths. A relay is numbered by its card and its channel:
// relay 601 is channel 01 of the card in slot 6 (channels 00 to 29).
//
// Commands, one or more in a message separated by ";", upper or lower case:
// "CL <list>" closes and "OP <list>" opens the relays of a list ("1,2,12"),
// "RST" opens every relay, "CL?" answers the relays it closed ("CL 101,603"
// or "CL NONE"). Anything else -- another word, a relay no card has, a list
// that is not one -- is refused: the message is not carried out and the
// status byte shows 0x20 (syntax error) until it is polled. There is no
// service request.
#include <cctype>
#include <string>

#include "sim/instruments/models.h"
#include "sim/instruments/relay_bank.h"

namespace sim {

namespace {

constexpr int kRelays = 929;  // the highest number: card 9, channel 29

bool on_a_card(const std::vector<int>& list) {
    for (int n : list) {
        if (n < 100 || n % 100 >= 30) return false;
    }
    return true;
}
constexpr uint8_t kSyntaxError = 0x20;

class Si7220 final : public Twin {
public:
    explicit Si7220(const TwinSetup& s) : Twin(s), relays_(*this, kRelays) {}

    void on_message(std::string_view text) override {
        std::string m;
        for (char c : text) m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::vector<RelayStep> steps;  // Other: the query
        size_t start = 0;
        while (start <= m.size()) {
            size_t end = m.find(';', start);
            if (end == std::string::npos) end = m.size();
            std::string cmd = m.substr(start, end - start);
            while (!cmd.empty() && cmd.front() == ' ') cmd.erase(0, 1);
            while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
            start = end + 1;
            if (cmd.empty()) continue;
            RelayStep st;
            if (cmd == "RST") {
                st.kind = RelayStep::OpenAll;
            } else if (cmd == "CL?") {
                st.kind = RelayStep::Other;
            } else if ((cmd.rfind("CL ", 0) == 0 || cmd.rfind("OP ", 0) == 0) &&
                       relay_list(std::string_view(cmd).substr(3), kRelays, st.relays) && on_a_card(st.relays)) {
                st.kind = cmd[0] == 'C' ? RelayStep::Close : RelayStep::Open;
            } else {
                set_status(kSyntaxError);
                return;
            }
            steps.push_back(std::move(st));
        }
        for (const RelayStep& st : steps) {
            if (st.kind == RelayStep::Other) answer(); else relays_.run({st});
        }
    }

    void on_polled(uint8_t) override { set_status(0); }
    bool relay_closed(int n) const override { return relays_.closed(n); }

private:
    void answer() {
        std::string a;
        for (int n = 1; n <= kRelays; ++n) {
            if (relays_.commanded(n)) a += (a.empty() ? "" : ",") + std::to_string(n);
        }
        reply("CL " + (a.empty() ? std::string("NONE") : a) + "\r\n");
    }

    RelayBank relays_;
};

}  // namespace

std::unique_ptr<Twin> make_si7220(const TwinSetup& s) { return std::make_unique<Si7220>(s); }

}  // namespace sim
