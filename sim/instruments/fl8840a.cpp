// Fluke 8840A and 8842A multimeters (5 1/2 digits, 199 999 counts).
//
// Commands as their instruction manuals give them, any number in one
// message: F1-F6 (VDC, VAC, 2-wire kOhm, 4-wire kOhm, mA DC, mA AC), R0
// (auto) and R1-R6 (the ranges below; a range the function lacks is an
// error), S0-S2 (reading rate), T0-T7 (T0 continuous, T1-T7 external
// trigger), "?" a trigger (a fresh reading in every mode), "*" the power-on
// state, N<number>P1 the service request mask, N<number>P0 / P2 accepted,
// B0/B1 (offset), D0/D1 (display), Y0-Y3 (terminators), G0 the
// configuration as four digits (function, range in use, rate, trigger),
// G1 the mask. Upper or lower case; blanks ignored.
//
// Status byte (serial poll) with the mask's bits: 0x01 over range, 0x10
// data available, 0x20 any error; a service request when a masked bit comes
// true. The poll clears over range and error.
#include <cctype>
#include <cstdio>
#include <string>

#include "sim/instruments/meter.h"
#include "sim/instruments/models.h"
#include "sim/instruments/reading_text.h"
#include "sim/instruments/status_bits.h"

namespace sim {

namespace {

constexpr uint8_t kOverRange = 0x01;
constexpr uint8_t kReady = 0x10;
constexpr uint8_t kError = 0x20;
constexpr double kOver = 199999.0 / 200000.0;

// One table per model: the 8842A is the more accurate of the two. Fluke
// 8840A data sheet (1 year, 18-28 degC): VDC 200 mV +/-(0.01 % + 3
// counts), 2-200 V (0.008 % + 2), 1000 V (0.01 % + 2); the 8842A: 200 mV
// (0.005 % + 3), 2-200 V (0.004 % + 2), 1000 V (0.005 % + 2). Input
// > 10 GOhm on 200 mV and 2 V, 10 MOhm above. VAC (45 Hz - 10 kHz)
// 0.2 % + 100 counts (8842A 0.16 %), 1 MOhm; ohms 200 Ohm-200 kOhm
// 0.013 % + 3 (8842A 0.007 % + 2), 2 MOhm 0.02 % + 3, 20 MOhm 0.1 % + 3;
// mA 0.05 % + 40 counts, 2 A 0.1 % + 10.
struct Tables {
    MeterRange dcv[5], acv[5], ohms[6], dca[2], aca[2];
};
constexpr Tables kTables[2] = {
    {{{0.2, kOver, 1e-4, 3e-6, 0.7e-6, 1e-6, 10e9}, {2, kOver, 8e-5, 2e-5, 5e-6, 1e-5, 10e9},
      {20, kOver, 8e-5, 2e-4, 5e-5, 1e-4, 10e6}, {200, kOver, 8e-5, 2e-3, 5e-4, 1e-3, 10e6},
      {1000, 1.0, 1e-4, 2e-2, 5e-3, 1e-2, 10e6}},
     {{0.2, kOver, 2e-3, 1e-4, 1e-5, 1e-6, 1e6}, {2, kOver, 2e-3, 1e-3, 1e-4, 1e-5, 1e6},
      {20, kOver, 2e-3, 1e-2, 1e-3, 1e-4, 1e6}, {200, kOver, 2e-3, 1e-1, 1e-2, 1e-3, 1e6},
      {700, 1.0, 2e-3, 1.0, 1e-1, 1e-2, 1e6}},
     {{200, kOver, 1.3e-4, 3e-3, 5e-4, 1e-3, 1e-3}, {2e3, kOver, 1.3e-4, 3e-2, 5e-3, 1e-2, 1e-3},
      {2e4, kOver, 1.3e-4, 3e-1, 5e-2, 1e-1, 1e-4}, {2e5, kOver, 1.3e-4, 3, 0.5, 1, 1e-5},
      {2e6, kOver, 2e-4, 30, 5, 10, 5e-6}, {2e7, kOver, 1e-3, 300, 50, 100, 5e-7}},
     {{0.2, kOver, 5e-4, 4e-5, 1e-5, 1e-6, 1}, {2, kOver, 1e-3, 1e-4, 2e-5, 1e-5, 0.1}},
     {{0.2, kOver, 1e-2, 3e-4, 3e-5, 1e-6, 1}, {2, kOver, 1e-2, 3e-3, 3e-4, 1e-5, 0.1}}},
    {{{0.2, kOver, 5e-5, 3e-6, 0.5e-6, 1e-6, 10e9}, {2, kOver, 4e-5, 2e-5, 4e-6, 1e-5, 10e9},
      {20, kOver, 4e-5, 2e-4, 4e-5, 1e-4, 10e6}, {200, kOver, 4e-5, 2e-3, 4e-4, 1e-3, 10e6},
      {1000, 1.0, 5e-5, 2e-2, 4e-3, 1e-2, 10e6}},
     {{0.2, kOver, 1.6e-3, 1e-4, 1e-5, 1e-6, 1e6}, {2, kOver, 1.6e-3, 1e-3, 1e-4, 1e-5, 1e6},
      {20, kOver, 1.6e-3, 1e-2, 1e-3, 1e-4, 1e6}, {200, kOver, 1.6e-3, 1e-1, 1e-2, 1e-3, 1e6},
      {700, 1.0, 1.6e-3, 1.0, 1e-1, 1e-2, 1e6}},
     {{200, kOver, 7e-5, 2e-3, 4e-4, 1e-3, 1e-3}, {2e3, kOver, 7e-5, 2e-2, 4e-3, 1e-2, 1e-3},
      {2e4, kOver, 7e-5, 2e-1, 4e-2, 1e-1, 1e-4}, {2e5, kOver, 7e-5, 2, 0.4, 1, 1e-5},
      {2e6, kOver, 1.5e-4, 30, 4, 10, 5e-6}, {2e7, kOver, 6e-4, 300, 40, 100, 5e-7}},
     {{0.2, kOver, 4e-4, 4e-5, 1e-5, 1e-6, 1}, {2, kOver, 8e-4, 1e-4, 2e-5, 1e-5, 0.1}},
     {{0.2, kOver, 6e-3, 3e-4, 3e-5, 1e-6, 1}, {2, kOver, 6e-3, 3e-3, 3e-4, 1e-5, 0.1}}},
};

class Fl8840a final : public BitStatusTwin {
public:
    Fl8840a(const TwinSetup& s, bool model_8842a)
        : BitStatusTwin(s, kReady), t_(kTables[model_8842a ? 1 : 0]), meter_(*this, "IN") {
        power_on();
    }

    void on_message(std::string_view text) override {
        const std::string m = program_codes(text);
        for (size_t i = 0; i < m.size();) {
            if (!code(m, i)) {
                flag(kError);
                return;
            }
        }
    }

    void on_trigger() override { trigger(); }

    void on_timer() override {
        const Meter::Reading r = meter_.measure(rate_ == 0 ? 0.4 : (rate_ == 1 ? 0.1 : 0.01));
        if (r.overload) flag(kOverRange); else reading_done(sci_text(r.value, meter_.range_spec().resolution) + "\r\n");
        if (trig_ == 0) start_reading();
    }

    // An answer to G0 or G1 goes before a reading.
    void on_talk() override {
        if (answer_.empty()) return BitStatusTwin::on_talk();
        reply(answer_);
        answer_.clear();
    }

    void on_clear() override { power_on(); }

private:
    void power_on() {
        func_ = 1;
        range_ = 0;
        rate_ = 0;
        trig_ = 0;
        set_mask(0);
        clear_bits(0xFF);
        select();
        start_reading();
    }

    std::span<const MeterRange> ranges() const {
        switch (func_) {
            case 1: return t_.dcv;
            case 2: return t_.acv;
            case 3:
            case 4: return t_.ohms;
            case 5: return t_.dca;
            default: return t_.aca;
        }
    }

    // The lowest range code of the function (its mA ranges are R4, R5).
    int first_code() const { return func_ >= 5 ? 4 : 1; }

    bool select() {
        static constexpr MeterFunc kFunc[] = {MeterFunc::DCV,   MeterFunc::ACV, MeterFunc::OHMS,
                                              MeterFunc::OHMS4, MeterFunc::DCA, MeterFunc::ACA};
        meter_.set_function(kFunc[func_ - 1], ranges());
        if (range_ == 0) return true;
        return meter_.set_range(range_ - first_code());
    }

    bool code(const std::string& m, size_t& i) {
        const char c = m[i++];
        auto digit = [&](int lo, int hi, int& n) {
            if (i >= m.size() || !std::isdigit(static_cast<unsigned char>(m[i]))) return false;
            n = m[i++] - '0';
            return n >= lo && n <= hi;
        };
        int n = 0;
        switch (c) {
            case 'F':
                if (!digit(1, 6, n)) return false;
                func_ = n;
                if (range_ != 0 && !select()) range_ = 0;  // a range the function lacks: auto
                return select();
            case 'R':
                if (!digit(0, 6, n)) return false;
                range_ = n;
                return select();
            case 'S': return digit(0, 2, rate_);
            case 'T':
                if (!digit(0, 7, trig_)) return false;
                if (trig_ == 0) trigger(); else wake_at(-1);
                return true;
            case '?':
                trigger();
                return true;
            case '*':
                power_on();
                return true;
            case 'B':
            case 'D': return digit(0, 1, n);
            case 'Y': return digit(0, 3, n);
            case 'N': {
                const size_t start = i;
                while (i < m.size() && std::isdigit(static_cast<unsigned char>(m[i]))) ++i;
                if (i == start || i + 2 > m.size() || m[i] != 'P' || m[i + 1] < '0' || m[i + 1] > '2') return false;
                const int v = std::stoi(m.substr(start, i - start));
                if (m[i + 1] == '1') {
                    if (v > 255) return false;
                    set_mask(static_cast<uint8_t>(v));
                }
                i += 2;
                return true;
            }
            case 'G': {
                if (!digit(0, 1, n)) return false;
                char b[64];
                if (n == 0) {
                    const int in_use = meter_.range() + first_code();
                    std::snprintf(b, sizeof b, "%d%d%d%d\r\n", func_, in_use, rate_, trig_);
                } else {
                    std::snprintf(b, sizeof b, "%03d\r\n", mask());
                }
                answer_ = b;
                return true;
            }
            default:
                return false;
        }
    }

    void trigger() {
        reading_begins();
        start_reading();
    }

    void start_reading() {
        const double t = rate_ == 0 ? 0.4 : (rate_ == 1 ? 0.1 : 0.01);
        work_for(t + 0.005);
    }

    const Tables& t_;
    Meter meter_;
    int func_ = 1, range_ = 0, rate_ = 0, trig_ = 0;
    std::string answer_;
};

}  // namespace

std::unique_ptr<Twin> make_fl8840a(const TwinSetup& s) { return std::make_unique<Fl8840a>(s, false); }
std::unique_ptr<Twin> make_fl8842a(const TwinSetup& s) { return std::make_unique<Fl8840a>(s, true); }

}  // namespace sim
