// KOV FG7210 function generator, in the maker's instrument language
// (kov_protocol.h): FUNC DC|SINE|SQUARE|TRIANGLE|RAMP+|RAMP-|PULSE,
// FREQ <hertz>, AMPL <volts p-p into 50 ohms>, OFFS <volts>, DUTY <per cent>,
// WIDTH <s>, SLOPE POS|NEG, MODE CONT|TRIG|GATE|BURST, BURST <n>, TRIG,
// INV ON|OFF, OUT ON|OFF, SWP LIN|LOG,<start>,<stop>,<time>, SWP CONT|SINGLE,
// and the queries FUNC?, FREQ?, AMPL?, OFFS?, OUT?. A value outside its
// range is an execution error (98), an unknown word a command error (97).
// INIT: sine, 1 kHz, 10 mV, no offset, output off.
//
// Figures (the maker's data sheet): sine and square to 20 MHz, triangle and
// ramps to 1 MHz, pulses to 10 MHz, from 1 mHz; 10 mV to 10 V p-p,
// |offset| + peak <= 5 V; width 25 ns to 1 s; duty 5 to 95 %; edges 8 ns;
// amplitude +-2 %, flatness +-0.2 dB; time base +-20 ppm. Triggered, gated
// and burst modes rest at the base line between triggers; a sweep stays at
// the CW frequency.
#include <cmath>
#include <cstdio>

#include "sim/instruments/function_output.h"
#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr FunctionSpec kSpec{8e-9, 0.02, 0.005, 20, 0.2};

struct Function {
    const char* name;
    Wave wave;
    double max_hz;
};
constexpr Function kFunctions[] = {
    {"DC", Wave::Dc, 20e6},          {"SINE", Wave::Sine, 20e6},     {"SQUARE", Wave::Square, 20e6},
    {"TRIANGLE", Wave::Triangle, 1e6}, {"RAMP+", Wave::RampUp, 1e6}, {"RAMP-", Wave::RampDown, 1e6},
    {"PULSE", Wave::Pulse, 10e6},
};

class Fg7210 final : public KovTwin {
public:
    explicit Fg7210(const TwinSetup& s) : KovTwin(s, "KOV/FG7210,V1.7"), out_(*this, "OUT", kSpec) { init(); }

private:
    void init() override {
        fn_ = &kFunctions[1];
        set_ = FunctionSetting{};
        set_.hz = 1e3;
        set_.vpp = 0.01;
        on_ = false;
        mode_ = "CONT";
        apply();
    }

    std::string settings() const override {
        char b[160];
        std::snprintf(b, sizeof b, "FUNC %s;FREQ %e;AMPL %e;OFFS %e;MODE %s;OUT %s", fn_->name, set_.hz, set_.vpp,
                      set_.offset, mode_.c_str(), on_ ? "ON" : "OFF");
        return b;
    }

    Result command(const KovCommand& c, std::string& answer) override {
        char b[64];
        const std::string& h = c.header;
        if (h == "FUNC?" || h == "FREQ?" || h == "AMPL?" || h == "OFFS?" || h == "OUT?") {
            if (h == "FUNC?") std::snprintf(b, sizeof b, "FUNC %s", fn_->name);
            else if (h == "FREQ?") std::snprintf(b, sizeof b, "FREQ %e", set_.hz);
            else if (h == "AMPL?") std::snprintf(b, sizeof b, "AMPL %e", set_.vpp);
            else if (h == "OFFS?") std::snprintf(b, sizeof b, "OFFS %e", set_.offset);
            else std::snprintf(b, sizeof b, "OUT %s", on_ ? "ON" : "OFF");
            answer = b;
            return Result::Ok;
        }
        FunctionSetting next = set_;
        const Function* fn = fn_;
        if (h == "FUNC") {
            if (c.args.size() != 1) return Result::CommandError;
            fn = nullptr;
            for (const Function& f : kFunctions)
                if (c.args[0] == f.name) fn = &f;
            if (!fn) return Result::CommandError;
            next.wave = fn->wave;
        } else if (h == "TRIG") {
            return Result::Ok;
        } else if (h == "OUT" || h == "INV" || h == "SLOPE" || h == "MODE") {
            if (c.args.size() != 1) return Result::CommandError;
            const std::string& a = c.args[0];
            if (h == "OUT" && (a == "ON" || a == "OFF")) on_ = a == "ON";
            else if (h == "INV" && (a == "ON" || a == "OFF")) next.inverted = a == "ON";
            else if (h == "SLOPE" && (a == "POS" || a == "NEG")) {
            } else if (h == "MODE" && (a == "CONT" || a == "TRIG" || a == "GATE" || a == "BURST")) mode_ = a;
            else return Result::CommandError;
        } else if (h == "SWP") {
            if (c.args.empty()) return Result::CommandError;
            if (c.args[0] == "CONT" || c.args[0] == "SINGLE") return Result::Ok;
            if ((c.args[0] != "LIN" && c.args[0] != "LOG") || c.args.size() != 4) return Result::CommandError;
            for (size_t i = 1; i < 4; ++i)
                if (!c.number(i)) return Result::CommandError;
            if (!(*c.number(1) >= 1e-3 && *c.number(2) <= fn_->max_hz && *c.number(3) >= 1e-3 && *c.number(3) <= 500))
                return Result::ExecutionError;
            return Result::Ok;
        } else if (h == "FREQ" || h == "AMPL" || h == "OFFS" || h == "DUTY" || h == "WIDTH" || h == "BURST") {
            const std::optional<double> v = c.number(0);
            if (!v || c.args.size() != 1) return Result::CommandError;
            if (h == "FREQ") next.hz = *v;
            else if (h == "AMPL") next.vpp = *v;
            else if (h == "OFFS") next.offset = *v;
            else if (h == "DUTY") {
                if (!(*v >= 5 && *v <= 95)) return Result::ExecutionError;
                next.duty = *v;
            } else if (h == "WIDTH") {
                if (!(*v >= 25e-9 && *v <= 1)) return Result::ExecutionError;
                next.width = *v;
            } else if (!(*v >= 1 && *v <= 65535)) {
                return Result::ExecutionError;
            }
        } else {
            return Result::Unknown;
        }
        const double peak = next.wave == Wave::Dc ? 0 : next.vpp / 2;
        if (!(next.hz >= 1e-3 && next.hz <= fn->max_hz) || !(next.vpp >= 0.01 - 1e-12 && next.vpp <= 10) ||
            std::fabs(next.offset) + peak > 5 + 1e-9)
            return Result::ExecutionError;
        set_ = next;
        fn_ = fn;
        apply();
        return Result::Ok;
    }

    void apply() {
        if (!on_) return out_.off();
        if (mode_ != "CONT") return out_.set(at_rest(set_));
        out_.set(set_);
    }

    FunctionOutput out_;
    const Function* fn_ = &kFunctions[1];
    FunctionSetting set_;
    bool on_ = false;
    std::string mode_ = "CONT";
};

}  // namespace

std::unique_ptr<Twin> make_fg7210(const TwinSetup& s) { return std::make_unique<Fg7210>(s); }

}  // namespace sim
