// KOV DC7210 universal counter, in the maker's instrument language
// (kov_protocol.h): FUNC FREQ|PER|WIDTH|RATIO|TINT|TOTAL, ATT <ch>,1|10,
// AUTO ON|OFF, AVG <n>, CLR, COUP <ch>,AC|DC, DIFF ON|OFF, LEV <ch>,<volts>,
// PRE ON|OFF, SLO <ch>,POS|NEG, TERM <ch>,50|1M, START, STOP, SEND (a reading:
// the gate of a second per average, then the reply, with status 66 when
// OPC is ON), READ? (the last reading), AMPL? <ch> (the input's peak to peak).
// A value out of range is an execution error (98). INIT: frequency, x1, DC,
// 1 MOhm, automatic levels.
//
// Figures (the maker's data sheet): sensitivity 25 mV rms (70 mV p-p) at x1;
// levels +-5 V (x1), +-50 V (x10); time base 0.1 ppm; 9 digits a second.
#include <cmath>
#include <cstdio>

#include "sim/instruments/counter_twin.h"
#include "sim/instruments/models.h"
#include "sim/instruments/signal_measure.h"

namespace sim {

namespace {

constexpr CounterInputSpec kSpec{0.07, 1e-7, 1e-9};

class Dc7210 final : public KovCounter {
public:
    explicit Dc7210(const TwinSetup& s) : KovCounter(s, "KOV/DC7210,V3.1", kSpec) { init(); }

private:
    void init() override {
        in_.reset();
        func_ = CountFunc::Freq;
        averages_ = 1;
        for (double& a : att_) a = 1;
    }

    static int channel(const std::string& s) { return s == "A" ? 0 : s == "B" ? 1 : -1; }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        if (h == "SEND") {
            gate();
            return Result::Ok;
        }
        if (h == "READ?") {
            answer = last();
            return Result::Ok;
        }
        if (h == "CLR" || h == "START" || h == "STOP") {
            if (h == "START") in_.start();
            else if (h == "STOP") in_.stop();
            return Result::Ok;
        }
        if (h == "FUNC") {
            static constexpr struct {
                const char* name;
                CountFunc f;
            } kFuncs[] = {{"FREQ", CountFunc::Freq},   {"PER", CountFunc::Period},    {"WIDTH", CountFunc::Width},
                          {"RATIO", CountFunc::Ratio}, {"TINT", CountFunc::Interval}, {"TOTAL", CountFunc::Total}};
            if (c.args.size() != 1) return Result::CommandError;
            for (const auto& f : kFuncs)
                if (c.args[0] == f.name) {
                    func_ = f.f;
                    return Result::Ok;
                }
            return Result::CommandError;
        }
        if (h == "AUTO" || h == "DIFF" || h == "PRE") {
            if (c.args.size() != 1 || (c.args[0] != "ON" && c.args[0] != "OFF")) return Result::CommandError;
            if (h == "AUTO") in_.set_auto(c.args[0] == "ON");
            if (h == "DIFF") in_.set_diff(c.args[0] == "ON");
            return Result::Ok;
        }
        if (h == "AVG") {
            const std::optional<double> n = c.number(0);
            if (!n) return Result::CommandError;
            if (*n < 1 || *n > 10000 || *n != std::floor(*n)) return Result::ExecutionError;
            averages_ = static_cast<int>(*n);
            return Result::Ok;
        }
        // The input settings: a channel and a setting.
        if (c.args.empty()) return h == "AMPL?" || h == "ATT" || h == "COUP" || h == "LEV" || h == "SLO" || h == "TERM"
                                       ? Result::CommandError
                                       : Result::Unknown;
        const int ch = channel(c.args[0]);
        if (h == "AMPL?") {
            if (ch < 0) return Result::CommandError;
            char b[32];
            std::snprintf(b, sizeof b, "%.4E", in_.amplitude(ch));
            answer = b;
            return Result::Ok;
        }
        if (h != "ATT" && h != "COUP" && h != "LEV" && h != "SLO" && h != "TERM") return Result::Unknown;
        if (ch < 0 || c.args.size() != 2) return Result::CommandError;
        const std::string& a = c.args[1];
        if (h == "ATT") {
            if (a != "1" && a != "10") return Result::ExecutionError;
            att_[ch] = a == "10" ? 10 : 1;
            in_.set_attenuation(ch, att_[ch]);
        } else if (h == "COUP") {
            if (a != "AC" && a != "DC") return Result::CommandError;
            in_.set_ac(ch, a == "AC");
        } else if (h == "SLO") {
            if (a != "POS" && a != "NEG") return Result::CommandError;
        } else if (h == "TERM") {
            if (a != "50" && a != "1M") return Result::CommandError;
            in_.set_term(ch, a == "50");
        } else {
            const std::optional<double> v = c.number(1);
            if (!v) return Result::CommandError;
            if (std::fabs(*v) > 5 * att_[ch]) return Result::ExecutionError;
            in_.set_level(ch, *v);
        }
        return Result::Ok;
    }

    double att_[2] = {1, 1};
};

}  // namespace

std::unique_ptr<Twin> make_dc7210(const TwinSetup& s) { return std::make_unique<Dc7210>(s); }

}  // namespace sim
