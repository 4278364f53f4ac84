// KOV AT7210 step attenuator with its fast pulser, in the maker's
// instrument language (kov_protocol.h): DIV <ratio> (1, 2, 5, 10, ... 1000),
// INV ON|OFF (the edge's polarity), OUT ON|OFF (the output relay), and the
// queries DIV?, INV?, OUT?. Another ratio is an execution error (98).
// INIT: ratio 1, positive, output open.
//
// The pulser (the maker's data sheet): a 1 V step into 50 ohms (from
// 50 ohms) at 100 kHz, 50 % duty, 10 % to 90 % in 150 ps, settled to 1 %
// within 2 ns; the divider within +-0.5 %. The output relay open leaves the
// terminal without a source.
#include <cmath>
#include <cstdio>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr int kRatios[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr double kStep = 1.0;          // V into 50 ohms
constexpr double kRate = 100e3;        // Hz
constexpr double kRise = 150e-12 / 0.8;  // 0 to 100 %: 10 to 90 % is 150 ps
constexpr double kDividerErr = 0.005;

class At7210 final : public KovTwin {
public:
    explicit At7210(const TwinSetup& s) : KovTwin(s, "KOV/AT7210,V1.0"), term_(terminal("OUT")) {
        for (double& e : err_) e = random_within(kDividerErr);
        init();
    }

private:
    void init() override {
        ratio_ = 0;
        inverted_ = false;
        out_ = false;
        apply();
    }

    Result command(const KovCommand& c, std::string& answer) override {
        char b[32];
        const std::string& h = c.header;
        if (h == "DIV?") {
            std::snprintf(b, sizeof b, "DIV %d", kRatios[ratio_]);
            answer = b;
            return Result::Ok;
        }
        if (h == "INV?" || h == "OUT?") {
            answer = h == "INV?" ? (inverted_ ? "INV ON" : "INV OFF") : (out_ ? "OUT ON" : "OUT OFF");
            return Result::Ok;
        }
        if (h == "DIV") {
            const std::optional<double> v = c.number(0);
            if (!v || c.args.size() != 1) return Result::CommandError;
            for (size_t k = 0; k < std::size(kRatios); ++k) {
                if (*v != kRatios[k]) continue;
                ratio_ = k;
                apply();
                return Result::Ok;
            }
            return Result::ExecutionError;
        }
        if (h == "INV" || h == "OUT") {
            if (c.args.size() != 1 || (c.args[0] != "ON" && c.args[0] != "OFF")) return Result::CommandError;
            (h == "INV" ? inverted_ : out_) = c.args[0] == "ON";
            apply();
            return Result::Ok;
        }
        return Result::Unknown;
    }

    void apply() {
        if (term_ == SignalNet::kNone) return;
        if (!out_) {
            net()->release(term_);
            return;
        }
        // The open-circuit step is twice the step into 50 ohms.
        const double v = 2 * kStep / kRatios[ratio_] * (1 + err_[ratio_]) * (inverted_ ? -1 : 1);
        PulseTrain p;
        p.low = 0;
        p.high = v;
        p.period = 1 / kRate;
        p.width = p.period / 2;
        p.rise = p.fall = kRise;
        p.delay = now_s();
        Signal s;
        s.pulses.push_back(p);
        net()->set_load(term_, SignalNet::kInf);
        net()->drive_voltage(term_, s, 50.0);
    }

    SignalNet::Terminal term_;
    double err_[std::size(kRatios)] = {};
    size_t ratio_ = 0;
    bool inverted_ = false;
    bool out_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_at7210(const TwinSetup& s) { return std::make_unique<At7210>(s); }

}  // namespace sim
