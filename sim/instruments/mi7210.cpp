// KOV MI7210 measurement interface: a frame of four slots (0 to 3), here
// with a DEVM70 digital I/O card in slot 2 whose port 3, bit 0, drives a
// relay (relay 1 of this unit, active low: "data 0" energises it).
//
// Commands (the family's language, kov_protocol.h): "SEL <slot>" selects a
// slot, "SEL?" answers "SEL <slot>", "NAM?" the selected card's name
// ("NAME DEVM70,V2.1" or "NAME NONE" for an empty slot); for the DEVM70,
// "CHA <1-4>" selects a port, "DIR <0-255>" its output bits, "DATA <0-255>"
// writes it. A slot outside 0..3, a port, direction or data outside their
// range, or a card command to an empty slot is refused with an execution
// error (98); a word it does not know with a command error (97). INIT
// selects slot 0 and releases the relay.
#include <string>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"
#include "sim/instruments/relay_bank.h"

namespace sim {

namespace {

constexpr int kCardSlot = 2;

class Mi7210 final : public KovTwin {
public:
    explicit Mi7210(const TwinSetup& s) : KovTwin(s, "KOV/MI7210,V80.2,F1.0"), relay_(*this, 1) { init(); }

    bool relay_closed(int n) const override { return relay_.closed(n); }

private:
    void init() override {
        slot_ = 0;
        channel_ = 1;
        for (int& d : dir_) d = 0;
        for (int& d : data_) d = 255;
        relay_.set(1, false);
    }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        if (h == "SEL?") {
            answer = "SEL " + std::to_string(slot_);
            return Result::Ok;
        }
        if (h == "NAM?") {
            answer = slot_ == kCardSlot ? "NAME DEVM70,V2.1" : "NAME NONE";
            return Result::Ok;
        }
        if (h != "SEL" && h != "CHA" && h != "DIR" && h != "DATA") return Result::Unknown;
        const std::optional<double> x = c.number(0);
        if (!x || c.args.size() != 1 || *x != static_cast<int>(*x)) return Result::CommandError;
        const int n = static_cast<int>(*x);
        if (h == "SEL") {
            if (n < 0 || n > 3) return Result::ExecutionError;
            slot_ = n;
            return Result::Ok;
        }
        if (slot_ != kCardSlot) return Result::ExecutionError;
        if (h == "CHA") {
            if (n < 1 || n > 4) return Result::ExecutionError;
            channel_ = n;
            return Result::Ok;
        }
        if (n < 0 || n > 255) return Result::ExecutionError;
        (h == "DIR" ? dir_ : data_)[channel_ - 1] = n;
        // Port 3, bit 0, as an output driven low energises the relay.
        relay_.set(1, (dir_[2] & 1) && !(data_[2] & 1));
        return Result::Ok;
    }

    RelayBank relay_;
    int slot_ = 0, channel_ = 1;
    int dir_[4] = {}, data_[4] = {255, 255, 255, 255};
};

}  // namespace

std::unique_ptr<Twin> make_mi7210(const TwinSetup& s) { return std::make_unique<Mi7210>(s); }

}  // namespace sim
