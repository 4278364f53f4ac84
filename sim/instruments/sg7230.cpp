// KOV SG 7230 leveled sine generator, in the maker's instrument language
// (kov_protocol.h): FRE <hertz>, AMP <volts rms into 50 ohms> or
// AMP <dBm>:DBM, OUT ON|OFF, and the queries FRE?, AMP?, OUT?. A value out
// of its range is an execution error (98). INIT: 1 MHz, 1 mV, output off.
//
// Figures (the maker's data sheet): 10 kHz to 1.1 GHz; 1 mV to 2 V rms
// (-47 to +19 dBm); level accuracy 1.5 % to 100 MHz, 2.5 % to 500 MHz, 4 %
// above; time base +-1 ppm.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"
#include "sim/instruments/sine_output.h"

namespace sim {

namespace {

constexpr double kMinHz = 10e3, kMaxHz = 1.1e9;
constexpr double kMinV = 1e-3, kMaxV = 2.0;
constexpr double kMinDbm = -47, kMaxDbm = 19;

double vrms_of(double dbm) { return std::sqrt(50 * 1e-3 * std::pow(10.0, dbm / 10)); }

class Sg7230 final : public KovTwin {
public:
    explicit Sg7230(const TwinSetup& s)
        : KovTwin(s, "KOV/SG7230,V2.3"), out_(*this, "OUT", {1.0, -60}, drawn_level_model(*this, 0.13)) {
        init();
    }

private:
    void init() override {
        hz_ = 1e6;
        vrms_ = kMinV;
        on_ = false;
        out_.set(hz_, vrms_, on_);
    }

    std::string settings() const override {
        char b[96];
        std::snprintf(b, sizeof b, "FRE %.6E;AMP %.6E;OUT %s", hz_, vrms_, on_ ? "ON" : "OFF");
        return b;
    }

    Result command(const KovCommand& c, std::string& answer) override {
        char b[48];
        if (c.header == "FRE?") {
            std::snprintf(b, sizeof b, "FRE %.6E", hz_);
            answer = b;
            return Result::Ok;
        }
        if (c.header == "AMP?") {
            std::snprintf(b, sizeof b, "AMP %.6E", vrms_);
            answer = b;
            return Result::Ok;
        }
        if (c.header == "OUT?") {
            answer = on_ ? "OUT ON" : "OUT OFF";
            return Result::Ok;
        }
        if (c.header == "OUT") {
            if (c.args.size() != 1 || (c.args[0] != "ON" && c.args[0] != "OFF")) return Result::CommandError;
            on_ = c.args[0] == "ON";
        } else if (c.header == "FRE") {
            const std::optional<double> f = c.number(0);
            if (!f || c.args.size() != 1) return Result::CommandError;
            if (!(*f >= kMinHz && *f <= kMaxHz)) return Result::ExecutionError;
            hz_ = *f;
        } else if (c.header == "AMP") {
            if (c.args.size() != 1) return Result::CommandError;
            const std::string& a = c.args[0];
            char* end = nullptr;
            double v = std::strtod(a.c_str(), &end);
            if (end == a.c_str()) return Result::CommandError;
            if (std::string(end) == ":DBM") {
                // The range in dBm as the data sheet gives it (-47 dBm is a
                // hair under 1 mV).
                if (!(v >= kMinDbm - 1e-9 && v <= kMaxDbm + 1e-9)) return Result::ExecutionError;
                v = vrms_of(v);
            } else if (*end) {
                return Result::CommandError;
            } else if (!(v >= kMinV * (1 - 1e-9) && v <= kMaxV * (1 + 1e-9))) {
                return Result::ExecutionError;
            }
            vrms_ = v;
        } else {
            return Result::Unknown;
        }
        out_.set(hz_, vrms_, on_);
        return Result::Ok;
    }

    SineOutput out_;
    double hz_ = 1e6, vrms_ = kMinV;
    bool on_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_sg7230(const TwinSetup& s) { return std::make_unique<Sg7230>(s); }

}  // namespace sim
