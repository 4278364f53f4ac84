// KOV PS7210 dual programmable supply: a positive output (terminal OUT,
// 0 to +32 V) and a negative one (NEG, 0 to -32 V), each with its current
// limit, behind one output relay.
//
// Commands (the family's language, kov_protocol.h): VPOS v, VNEG v (0 or
// negative), IPOS i, INEG i (negative or its magnitude), OUT ON|OFF, and
// the queries VPOS?, VNEG?, IPOS?, INEG?, OUT?. The power envelope of each
// output: above 15 V it delivers at most 0.75 A, above 0.75 A at most 15 V;
// a setting outside it, or beyond 32 V or 1.5 A, is refused with an
// execution error (status 98) and leaves the output as it was. INIT: 0 V,
// 0.1 A, output off.
//
// Accuracy (data sheet): voltage +/-(0.1 % + 10 mV), current limit
// +/-(1 % + 5 mA); ripple and noise 1 mV rms to 20 MHz; output resistance
// 10 mOhm.
#include <cmath>
#include <cstdio>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"
#include "sim/instruments/supply_output.h"

namespace sim {

namespace {

constexpr SupplySpec kVolts{1e-3, 10e-3, 1e-3, 20e6, 0.010};
constexpr SupplySpec kAmps{1e-2, 5e-3, 0, 0, SignalNet::kInf};
constexpr double kMaxV = 32, kMaxI = 1.5, kKneeV = 15, kKneeI = 0.75;

class Ps7210 final : public KovTwin {
public:
    explicit Ps7210(const TwinSetup& s)
        : KovTwin(s, "KOV/PS7210,V81.1,F1.4"), pos_(*this, "OUT", kVolts, kAmps), neg_(*this, "NEG", kVolts, kAmps) {
        init();
    }

private:
    struct Side {
        double v = 0, i = 0.1;
    };

    void init() override {
        p_ = Side{};
        n_ = Side{};
        out_ = false;
        apply();
    }

    std::string settings() const override {
        char b[160];
        std::snprintf(b, sizeof b, "VPOS %.3f;IPOS %.3f;VNEG %.3f;INEG %.3f;OUT %s", p_.v, p_.i, -n_.v, -n_.i,
                      out_ ? "ON" : "OFF");
        return b;
    }

    static bool in_envelope(double v, double i) {
        return v <= kMaxV + 1e-9 && i <= kMaxI + 1e-9 && !(v > kKneeV + 1e-9 && i > kKneeI + 1e-9);
    }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        char b[40];
        auto show = [&](const char* name, double v) {
            std::snprintf(b, sizeof b, "%s %.3f", name, v);
            answer = b;
            return Result::Ok;
        };
        if (h == "VPOS?") return show("VPOS", p_.v);
        if (h == "VNEG?") return show("VNEG", -n_.v);
        if (h == "IPOS?") return show("IPOS", p_.i);
        if (h == "INEG?") return show("INEG", -n_.i);
        if (h == "OUT?") {
            answer = out_ ? "OUT ON" : "OUT OFF";
            return Result::Ok;
        }
        if (h == "OUT") {
            if (c.args.size() != 1 || (c.args[0] != "ON" && c.args[0] != "OFF")) return Result::CommandError;
            out_ = c.args[0] == "ON";
            apply();
            return Result::Ok;
        }
        if (h != "VPOS" && h != "VNEG" && h != "IPOS" && h != "INEG") return Result::Unknown;
        const std::optional<double> x = c.number(0);
        if (!x || c.args.size() != 1) return Result::CommandError;
        const bool positive = h[1] == 'P';
        const bool volts = h[0] == 'V';
        // The negative output is set with a negative voltage; its current
        // limit either way.
        if (volts && (positive ? *x < 0 : *x > 0)) return Result::ExecutionError;
        Side next = positive ? p_ : n_;
        (volts ? next.v : next.i) = std::fabs(*x);
        if (!volts && next.i <= 0) return Result::ExecutionError;
        if (!in_envelope(next.v, next.i)) return Result::ExecutionError;
        (positive ? p_ : n_) = next;
        apply();
        return Result::Ok;
    }

    void apply() {
        if (!out_) {
            pos_.off();
            neg_.off();
            return;
        }
        pos_.voltage(p_.v, p_.i);
        neg_.voltage(-n_.v, n_.i);
    }

    SupplyOutput pos_, neg_;
    Side p_, n_;
    bool out_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_ps7210(const TwinSetup& s) { return std::make_unique<Ps7210>(s); }

}  // namespace sim
