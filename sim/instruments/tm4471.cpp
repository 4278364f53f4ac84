// TM 4471 programmable attenuator: 0 to 121 dB in 1 dB steps between its
// input (Atten<unit>.IN) and output (Atten<unit>.OUT), a polarity-inverting
// stage, and an output relay.
//
// Program codes: "A<dB>" (three digits), "P0"/"P1" polarity, "O1"/"O0"
// relay closed, open, "R" reset (0 dB, normal, open). Another code sets the
// error bit (0x20) of the status byte until the next poll.
//
// Its stages are buffered: the input is a 50 ohm load, the output a 50 ohm
// source of the input's signal attenuated (+-0.05 dB + 0.01 dB per 10 dB)
// and, with P1, inverted.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;
constexpr int kMaxDb = 121;

class Tm4471 final : public Twin {
public:
    explicit Tm4471(const TwinSetup& s) : Twin(s), in_(terminal("IN")), out_(terminal("OUT")) {
        err_db_ = random_within(0.05);
        slope_db_ = random_within(0.01);
        if (net() && in_ != SignalNet::kNone) {
            net()->set_load(in_, 50.0);
            watch_ = net()->watch([this] { follow(); });
        }
        apply();
    }
    ~Tm4471() override {
        if (net() && watch_) net()->unwatch(watch_);
    }

    void on_message(std::string_view text) override {
        std::string s;
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c)) && c != ',') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int db = db_;
        bool inv = inverted_, closed = closed_;
        for (size_t i = 0; i < s.size();) {
            const char k = s[i++];
            if (k == 'R') {
                db = 0;
                inv = false;
                closed = false;
                continue;
            }
            if (k == 'A') {
                if (i + 3 > s.size()) return refuse();
                for (size_t j = i; j < i + 3; ++j)
                    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return refuse();
                db = std::atoi(s.substr(i, 3).c_str());
                i += 3;
                if (db > kMaxDb) return refuse();
                continue;
            }
            if ((k == 'P' || k == 'O') && i < s.size() && (s[i] == '0' || s[i] == '1')) {
                (k == 'P' ? inv : closed) = s[i++] == '1';
                continue;
            }
            return refuse();
        }
        db_ = db;
        inverted_ = inv;
        closed_ = closed;
        apply();
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }

    // The input changed: the output follows (and only then, so that its own
    // change does not call it again).
    void follow() {
        if (busy_ || !net() || in_ == SignalNet::kNone) return;
        const uint64_t g = net()->generation();
        if (g == seen_) return;
        apply();
    }

    void apply() {
        if (!net() || out_ == SignalNet::kNone) return;
        busy_ = true;
        if (!closed_) {
            net()->release(out_);
        } else {
            const double k = std::pow(10.0, -(db_ + err_db_ + slope_db_ * db_ / 10.0) / 20.0) * (inverted_ ? -1 : 1);
            // The input's signal, doubled to the open circuit of a 50 ohm source.
            Signal s = net()->signal_at(in_);
            s *= 2 * k;
            net()->drive_voltage(out_, s, 50.0);
        }
        seen_ = net()->generation();
        busy_ = false;
    }

    SignalNet::Terminal in_, out_;
    int watch_ = 0;
    bool busy_ = false;
    uint64_t seen_ = 0;
    double err_db_ = 0, slope_db_ = 0;
    int db_ = 0;
    bool inverted_ = false, closed_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_tm4471(const TwinSetup& s) { return std::make_unique<Tm4471>(s); }

}  // namespace sim
