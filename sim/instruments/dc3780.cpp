// The counter of the KOV 3780 oscilloscope, in the family's language
// (kov_protocol.h) with the 3780's own headers: "CTR FUNC:FREQ|PER|WIDTH|TOTAL",
// "CTR ATT<ch>:X1|X10", "CTR AUTO:ON|OFF", "CTR AVG:<n>", "CTR CLEAR",
// "CTR COUP<ch>:AC|DC", "CTR LEV<ch>:<volts>", "CTR SLOPE<ch>:PLUS|MINUS",
// "CTR TERM<ch>:50|1M", "CTR INIT", "CTR AMPL<ch>?" (peak to peak), and
// "CTRS?" a reading (the gate of a second per average; with OPC ON status 66
// when it waits as the reply). A value out of range is an execution error.
//
// Figures (the counter's data in the 3780 operator manual): 0.1 Hz to
// 200 MHz; sensitivity 35 mV rms (100 mV p-p) at X1; levels +-5 V (X1),
// +-50 V (X10); time base 10 ppm; 7 digits a second.
#include <cmath>
#include <cstdio>

#include "sim/instruments/counter_twin.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr CounterInputSpec kSpec{0.1, 1e-5, 1e-7};

class Dc3780 final : public KovCounter {
public:
    explicit Dc3780(const TwinSetup& s) : KovCounter(s, "KOV/3780,V88.1,F3.0", kSpec) { init(); }

private:
    void init() override { reset_counter(); }
    void reset_counter() {
        in_.reset();
        func_ = CountFunc::Freq;
        averages_ = 1;
        att_[0] = att_[1] = 1;
    }

    Result command(const KovCommand& c, std::string& answer) override {
        if (c.header == "CTRS?") {
            gate();
            return Result::Ok;
        }
        if (c.header != "CTR" || c.args.size() != 1) return Result::Unknown;
        // "FUNC:FREQ", "ATTA:X10", "AMPLB?": a sub-header, its channel letter
        // and the setting after the colon.
        const std::string& a = c.args[0];
        const size_t colon = a.find(':');
        const std::string head = a.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : a.substr(colon + 1);
        if (head == "INIT" || head == "CLEAR") {
            if (head == "INIT") reset_counter();
            return Result::Ok;
        }
        if (head == "FUNC") {
            if (value == "FREQ") func_ = CountFunc::Freq;
            else if (value == "PER") func_ = CountFunc::Period;
            else if (value == "WIDTH") func_ = CountFunc::Width;
            else if (value == "TOTAL") func_ = CountFunc::Total;
            else return Result::CommandError;
            return Result::Ok;
        }
        if (head == "AUTO") {
            if (value != "ON" && value != "OFF") return Result::CommandError;
            in_.set_auto(value == "ON");
            return Result::Ok;
        }
        if (head == "AVG") {
            char* end = nullptr;
            const double n = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end) return Result::CommandError;
            if (n < 1 || n > 1000 || n != std::floor(n)) return Result::ExecutionError;
            averages_ = static_cast<int>(n);
            return Result::Ok;
        }
        const char last = head.empty() ? 0 : head.back();
        const bool query = last == '?';
        const std::string name = query ? head.substr(0, head.size() - 1) : head;
        if (name.empty()) return Result::CommandError;
        const char chl = name.back();
        const int ch = chl == 'A' ? 0 : chl == 'B' ? 1 : -1;
        const std::string what = name.substr(0, name.size() - 1);
        if (ch < 0) return Result::CommandError;
        if (what == "AMPL" && query) {
            char b[32];
            std::snprintf(b, sizeof b, "%.4E", in_.amplitude(ch));
            answer = b;
            return Result::Ok;
        }
        if (what == "ATT") {
            if (value != "X1" && value != "X10") return Result::ExecutionError;
            att_[ch] = value == "X10" ? 10 : 1;
            in_.set_attenuation(ch, att_[ch]);
        } else if (what == "COUP") {
            if (value != "AC" && value != "DC") return Result::CommandError;
            in_.set_ac(ch, value == "AC");
        } else if (what == "SLOPE") {
            if (value != "PLUS" && value != "MINUS") return Result::CommandError;
        } else if (what == "TERM") {
            if (value != "50" && value != "1M") return Result::CommandError;
            in_.set_term(ch, value == "50");
        } else if (what == "LEV") {
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end) return Result::CommandError;
            if (std::fabs(v) > 5 * att_[ch]) return Result::ExecutionError;
            in_.set_level(ch, v);
        } else {
            return Result::CommandError;
        }
        return Result::Ok;
    }

    double att_[2] = {1, 1};
};

}  // namespace

std::unique_ptr<Twin> make_dc3780(const TwinSetup& s) { return std::make_unique<Dc3780>(s); }

}  // namespace sim
