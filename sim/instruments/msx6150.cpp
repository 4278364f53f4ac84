// MSX6150 switch unit: 64 relays.
//
// Commands end in "." and may follow one another in a message: "CLO.<list>"
// closes and "OPE.<list>" opens the relays of a list ("1,2"; the list ends
// at the next command or the end), "RST." opens every relay. Upper or lower
// case; blanks are ignored. A word it does not know or a relay outside
// 1..64 is refused: nothing of that message is carried out and the status
// byte shows 0x10 (command error) until it is polled.
#include <cctype>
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
        std::string m;
        for (char c : text) {
            if (c != ' ' && c != '\t') m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        struct Step {
            int kind;  // 0 open, 1 close, 2 reset
            std::vector<int> list;
        };
        std::vector<Step> steps;
        size_t i = 0;
        while (i < m.size()) {
            const std::string word = m.substr(i, 4);
            Step st{};
            if (word == "RST.") {
                st.kind = 2;
                i += 4;
            } else if (word == "CLO." || word == "OPE.") {
                st.kind = word == "CLO." ? 1 : 0;
                size_t j = i + 4;
                while (j < m.size() && (std::isdigit(static_cast<unsigned char>(m[j])) || m[j] == ',')) ++j;
                if (!relay_list(std::string_view(m).substr(i + 4, j - i - 4), kRelays, st.list)) return refuse();
                i = j;
            } else {
                return refuse();
            }
            steps.push_back(std::move(st));
        }
        for (const Step& st : steps) {
            if (st.kind == 2) relays_.open_all();
            for (int n : st.list) relays_.set(n, st.kind == 1);
        }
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
