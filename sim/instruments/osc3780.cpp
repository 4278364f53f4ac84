// The KOV 3780 oscilloscope as a measuring instrument on the bench: four
// channels (CH1 at Osc<unit>.IN, CH2 to CH4 at .CH2 to .CH4, 1 MOhm each),
// in the family's language (kov_protocol.h) with the 3780's headers:
// "CH<n> VOLTS:<v>" (1-2-5, 2 mV to 5 V a division), "CH<n> COUPL:AC|DC|GND",
// "CH<n> POS:<div>", "HOR ASEC:<s>" (1-2-5, 500 ps to 0.5 s), "HOR MODE:...",
// "DLYTIME:<s>", "ATR MODE:...", "ATR LEVEL:<v>", "ATR SLOPE:PLUS|MINUS",
// "ATR COUPL:...", "ATR SOURCE:...", "BTR MODE:...", "DELTA MODE:OFF|DV|DT",
// "AUTOSET", "FIND", "SAVE <n>"/"RECALL <n>" (1 to 30), "INIT",
// "MEAS <what>,CH<n>" and "MEAS?" (with OPC ON status 66 when the reading
// waits as the reply). A value out of range is an execution error (98).
//
// Its readout (the 3780 operator manual): peak to peak, mean and rms within
// +-2 % of the reading plus 0.1 division, frequency and period within
// +-0.01 % (its time base), rise time with its own 1.2 ns (350 MHz) taken in
// quadrature; a signal of less than half a division, or one clipped off the
// screen, reads 9.9E37 for frequency and period.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sim/instruments/kov_protocol.h"
#include "sim/instruments/models.h"
#include "sim/instruments/signal_measure.h"

namespace sim {

namespace {

constexpr double kNoReading = 9.9e37;
constexpr double kOwnRise = 1.2e-9;
constexpr double kScreenDiv = 8;  // divisions of the graticule

bool one_two_five(double v, double lo, double hi) {
    if (!(v >= lo * 0.999999 && v <= hi * 1.000001)) return false;
    const double m = v / std::pow(10.0, std::floor(std::log10(v) + 1e-9));
    return std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6;
}

class Osc3780 final : public KovTwin {
public:
    explicit Osc3780(const TwinSetup& s) : KovTwin(s, "KOV/3780,V88.1,F3.0") {
        const char* ports[] = {"IN", "CH2", "CH3", "CH4"};
        for (int c = 0; c < 4; ++c) {
            term_[c] = terminal(ports[c]);
            if (term_[c] != SignalNet::kNone) net()->set_load(term_[c], 1e6, 15e-12);
            gain_err_[c] = random_within(0.01);
        }
        timebase_err_ = random_within(5e-5);
        init();
    }

private:
    void init() override {
        for (double& v : vdiv_) v = 0.1;
        for (std::string& c : coupling_) c = "DC";
        what_ = "PK2PK";
        channel_ = 0;
        delta_ = "OFF";
    }

    Result command(const KovCommand& c, std::string& answer) override {
        std::string h = c.header;
        std::vector<std::string> args = c.args;
        // "DLYTIME:1E-6": a header with its value.
        if (const size_t colon = h.find(':'); colon != std::string::npos) {
            args.insert(args.begin(), h.substr(colon + 1));
            h = h.substr(0, colon);
        }
        if (h == "MEAS?") {
            const double v = reading();
            char b[32];
            std::snprintf(b, sizeof b, "%.4E", v);
            // The readout is at hand: the answer of this message, and with
            // OPC ON the operation-complete event as well.
            answer = b;
            if (opc()) event(kov::kOperationComplete);
            return Result::Ok;
        }
        if (h == "MEAS") {
            static const char* const kWhat[] = {"PK2PK", "FREQ", "PERIOD", "MEAN", "RMS", "RISE", "WIDTH", "DELTA"};
            if (args.size() != 2) return Result::CommandError;
            bool known = false;
            for (const char* w : kWhat) known = known || args[0] == w;
            const int ch = channel_of(args[1]);
            if (!known || ch < 0) return Result::CommandError;
            what_ = args[0];
            channel_ = ch;
            return Result::Ok;
        }
        if (h == "AUTOSET" || h == "FIND") return Result::Ok;
        if (h == "SAVE" || h == "RECALL") {
            const std::optional<double> n = c.number(0);
            if (!n) return Result::CommandError;
            if (*n < 1 || *n > 30 || *n != std::floor(*n)) return Result::ExecutionError;
            return Result::Ok;
        }
        if (h == "DLYTIME") {
            char* end = nullptr;
            const double v = args.empty() ? -1 : std::strtod(args[0].c_str(), &end);
            if (args.empty() || *end) return Result::CommandError;
            return v >= 0 && v <= 5 ? Result::Ok : Result::ExecutionError;
        }
        const int ch = channel_of(h);
        if (ch >= 0 || h == "HOR" || h == "ATR" || h == "BTR" || h == "DELTA") {
            if (args.size() != 1) return Result::CommandError;
            const size_t colon = args[0].find(':');
            if (colon == std::string::npos) return Result::CommandError;
            return setting(ch, h, args[0].substr(0, colon), args[0].substr(colon + 1));
        }
        return Result::Unknown;
    }

    static int channel_of(const std::string& s) {
        return s.size() == 3 && s[0] == 'C' && s[1] == 'H' && s[2] >= '1' && s[2] <= '4' ? s[2] - '1' : -1;
    }

    Result setting(int ch, const std::string& h, const std::string& key, const std::string& value) {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        const bool number = end != value.c_str() && *end == '\0';
        if (ch >= 0) {
            if (key == "VOLTS") {
                if (!number) return Result::CommandError;
                if (!one_two_five(v, 2e-3, 5)) return Result::ExecutionError;
                vdiv_[ch] = v;
            } else if (key == "COUPL") {
                if (value != "AC" && value != "DC" && value != "GND") return Result::CommandError;
                coupling_[ch] = value;
            } else if (key == "POS") {
                if (!number) return Result::CommandError;
                if (std::fabs(v) > 10) return Result::ExecutionError;
            } else {
                return Result::CommandError;
            }
            return Result::Ok;
        }
        if (h == "HOR" && key == "ASEC") {
            if (!number) return Result::CommandError;
            return one_two_five(v, 500e-12, 0.5) ? Result::Ok : Result::ExecutionError;
        }
        if (h == "DELTA" && key == "MODE") {
            if (value != "OFF" && value != "DV" && value != "DT") return Result::CommandError;
            delta_ = value;
            return Result::Ok;
        }
        if (h == "ATR" && key == "LEVEL") {
            if (!number) return Result::CommandError;
            return std::fabs(v) <= 40 ? Result::Ok : Result::ExecutionError;
        }
        // The trigger and time-base modes and sources: taken as words.
        return value.empty() ? Result::CommandError : Result::Ok;
    }

    Signal input(int ch) {
        if (term_[ch] == SignalNet::kNone || coupling_[ch] == "GND") return {};
        Signal s = net()->signal_at(term_[ch]);
        if (coupling_[ch] == "AC") s.dc = 0;
        return s;
    }

    double reading() {
        const Signal s = input(channel_);
        const double vdiv = vdiv_[channel_];
        const double g = 1 + gain_err_[channel_];
        const double pp = peak_to_peak(s);
        const double t = now_s();
        const bool clipped = std::fabs(s.average(t)) + pp / 2 > kScreenDiv / 2 * vdiv * 1.25;
        const bool small = pp < 0.5 * vdiv;
        auto volts = [&](double v) { return v * g + random_gauss(0.02 * vdiv); };
        std::string what = what_;
        if (what == "DELTA") {
            if (delta_ == "OFF") return kNoReading;
            what = delta_ == "DV" ? "PK2PK" : "PERIOD";
        }
        if (what == "PK2PK") return volts(std::min(pp, kScreenDiv * vdiv * 1.25));
        if (what == "MEAN") return volts(s.average(t));
        if (what == "RMS") return volts(std::sqrt(mean_square(s, t)));
        const double f = dominant_frequency(s);
        if (f <= 0 || small || clipped) return kNoReading;
        if (what == "FREQ") return f * (1 + timebase_err_);
        if (what == "PERIOD") return 1 / f / (1 + timebase_err_);
        if (what == "WIDTH") return pulse_width(s) / (1 + timebase_err_);
        const double r = rise_time(s);
        return std::sqrt(r * r + kOwnRise * kOwnRise);
    }

    SignalNet::Terminal term_[4];
    double gain_err_[4] = {};
    double timebase_err_ = 0;
    double vdiv_[4] = {0.1, 0.1, 0.1, 0.1};
    std::string coupling_[4] = {"DC", "DC", "DC", "DC"};
    std::string what_ = "PK2PK", delta_ = "OFF";
    int channel_ = 0;
};

}  // namespace

std::unique_ptr<Twin> make_osc3780(const TwinSetup& s) { return std::make_unique<Osc3780>(s); }

}  // namespace sim
