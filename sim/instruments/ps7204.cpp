// KOV PS7204 programmable supply: one bipolar output (terminal OUT),
// -30 V to +30 V with a current limit up to 0.3 A.
//
// Commands (the family's language, kov_protocol.h): VO v, CU i (the limit;
// its sign does not matter), OUT ON|OFF, and the queries VO?, CU?, OUT?.
// A value beyond +/-30 V or 0.3 A is refused with an execution error
// (status 98) and leaves the output as it was. INIT: 0 V, 0.1 A, output off.
//
// Accuracy (data sheet): voltage +/-(0.1 % + 5 mV), current limit
// +/-(1 % + 2 mA); ripple and noise 0.5 mV rms to 20 MHz; output
// resistance 20 mOhm.
#include <cmath>
#include <cstdio>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"
#include "sim/instruments/supply_output.h"

namespace sim {

namespace {

constexpr SupplySpec kVolts{1e-3, 5e-3, 0.5e-3, 20e6, 0.020};
constexpr SupplySpec kAmps{1e-2, 2e-3, 0, 0, SignalNet::kInf};

class Ps7204 final : public KovTwin {
public:
    explicit Ps7204(const TwinSetup& s) : KovTwin(s, "KOV/PS7204,V84.2,F1.1"), out_(*this, "OUT", kVolts, kAmps) {
        init();
    }

private:
    void init() override {
        v_ = 0;
        i_ = 0.1;
        on_ = false;
        apply();
    }

    std::string settings() const override {
        char b[80];
        std::snprintf(b, sizeof b, "VO %.3f;CU %.3f;OUT %s", v_, i_, on_ ? "ON" : "OFF");
        return b;
    }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        char b[40];
        if (h == "VO?" || h == "CU?") {
            std::snprintf(b, sizeof b, "%s %.3f", h == "VO?" ? "VO" : "CU", h == "VO?" ? v_ : i_);
            answer = b;
            return Result::Ok;
        }
        if (h == "OUT?") {
            answer = on_ ? "OUT ON" : "OUT OFF";
            return Result::Ok;
        }
        if (h == "OUT") {
            if (c.args.size() != 1 || (c.args[0] != "ON" && c.args[0] != "OFF")) return Result::CommandError;
            on_ = c.args[0] == "ON";
            apply();
            return Result::Ok;
        }
        if (h != "VO" && h != "CU") return Result::Unknown;
        const std::optional<double> x = c.number(0);
        if (!x || c.args.size() != 1) return Result::CommandError;
        if (h == "VO") {
            if (std::fabs(*x) > 30 + 1e-9) return Result::ExecutionError;
            v_ = *x;
        } else {
            if (std::fabs(*x) > 0.3 + 1e-9 || *x == 0) return Result::ExecutionError;
            i_ = std::fabs(*x);
        }
        apply();
        return Result::Ok;
    }

    void apply() {
        if (on_) out_.voltage(v_, i_); else out_.off();
    }

    SupplyOutput out_;
    double v_ = 0, i_ = 0.1;
    bool on_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_ps7204(const TwinSetup& s) { return std::make_unique<Ps7204>(s); }

}  // namespace sim
