// HP 3478A multimeter (5 1/2 digits, 303 999 counts).
//
// Program codes as its operating manual gives them, any number in one
// message: F1-F6 (DCV, ACV, 2-wire ohms, 4-wire ohms, DCA, ACA), RA (auto)
// and R-2 to R7 (the range of full scale 3 x 10^n: 30 mV to 300 V, 30 Ohm to
// 30 MOhm, 300 mA and 3 A), Z0/Z1 (auto-zero), N3-N5 (digits), T1-T5
// (internal, external, single, hold, fast), D1-D3 (display), H0-H7 (home,
// optionally to a function, then one reading), M<2 octal digits> (service
// request mask), K (clear the status). A code it does not know, or a range
// the function lacks, sets the syntax-error bit; a new function keeps the
// range nearest to the one set.
//
// Status byte (serial poll): 0x01 reading available, 0x04 syntax error,
// 0x08 hardware error, 0x10 front panel SRQ; a service request when a bit
// of the mask comes true. The poll clears the error bits; a reading stays
// available until it is read. Over range reads "+9.99999E+9".
#include <cctype>
#include <string>

#include "sim/instruments/meter.h"
#include "sim/instruments/models.h"
#include "sim/instruments/reading_text.h"
#include "sim/instruments/status_bits.h"

namespace sim {

namespace {

constexpr uint8_t kReady = 0x01;
constexpr uint8_t kSyntax = 0x04;
constexpr double kOver = 303999.0 / 300000.0;

// HP 3478A data sheet, 1 year, 23 +/- 5 degC, 5 1/2 digits: DCV 30 mV
// +/-(0.027 % + 5 counts), 300 mV (0.006 % + 2), 3 V (0.005 % + 1), 30 V
// (0.007 % + 2), 300 V (0.007 % + 1); input > 10 GOhm to 3 V, 10 MOhm above.
constexpr MeterRange kDcv[] = {
    {0.03, kOver, 2.7e-4, 5e-7, 1e-7, 1e-7, 10e9}, {0.3, kOver, 6e-5, 2e-6, 0.5e-6, 1e-6, 10e9},
    {3, kOver, 5e-5, 1e-5, 3e-6, 1e-5, 10e9},      {30, kOver, 7e-5, 2e-4, 5e-5, 1e-4, 10e6},
    {300, kOver, 7e-5, 1e-3, 3e-4, 1e-3, 10e6},
};
// ACV (50 Hz - 20 kHz): +/-(0.4 % + 100 counts), 1 MOhm; 300 mV to 300 V.
constexpr MeterRange kAcv[] = {
    {0.3, kOver, 4e-3, 1e-4, 2e-5, 1e-6, 1e6},  {3, kOver, 4e-3, 1e-3, 2e-4, 1e-5, 1e6},
    {30, kOver, 4e-3, 1e-2, 2e-3, 1e-4, 1e6},   {300, kOver, 4e-3, 1e-1, 2e-2, 1e-3, 1e6},
};
// Ohms (4-wire): 30 Ohm +/-(0.034 % + 41 counts), 300 Ohm-30 kOhm
// (0.012 % + 4), 300 kOhm (0.012 % + 4), 3 MOhm (0.041 % + 4), 30 MOhm
// (0.096 % + 4); test currents 1 mA, 1 mA, 1 mA, 100 uA, 10 uA, 1 uA, 100 nA.
constexpr MeterRange kOhms[] = {
    {30, kOver, 3.4e-4, 4.1e-3, 1e-3, 1e-4, 1e-3}, {300, kOver, 1.2e-4, 4e-3, 1e-3, 1e-3, 1e-3},
    {3e3, kOver, 1.2e-4, 4e-2, 1e-2, 1e-2, 1e-3},  {3e4, kOver, 1.2e-4, 4e-1, 1e-1, 1e-1, 1e-4},
    {3e5, kOver, 1.2e-4, 4, 1, 1, 1e-5},           {3e6, kOver, 4.1e-4, 40, 10, 10, 1e-6},
    {3e7, kOver, 9.6e-4, 400, 100, 100, 1e-7},
};
// DCA +/-(0.17 % + 4 counts), ACA (1 % + 100 counts); 0.1 Ohm shunt.
constexpr MeterRange kDca[] = {{0.3, kOver, 1.7e-3, 4e-6, 1e-6, 1e-6, 0.1}, {3, kOver, 1.7e-3, 4e-5, 1e-5, 1e-5, 0.1}};
constexpr MeterRange kAca[] = {{0.3, kOver, 1e-2, 1e-4, 2e-5, 1e-6, 0.1}, {3, kOver, 1e-2, 1e-3, 2e-4, 1e-5, 0.1}};

struct Function {
    MeterFunc func;
    std::span<const MeterRange> ranges;
    int lowest;  // the exponent n of the lowest range
};
constexpr Function kFunctions[] = {
    {MeterFunc::DCV, kDcv, -2}, {MeterFunc::ACV, kAcv, -1}, {MeterFunc::OHMS, kOhms, 1},
    {MeterFunc::OHMS4, kOhms, 1}, {MeterFunc::DCA, kDca, -1}, {MeterFunc::ACA, kAca, -1},
};

class Hp3478a final : public BitStatusTwin {
public:
    explicit Hp3478a(const TwinSetup& s) : BitStatusTwin(s, kReady), meter_(*this, "IN") { home(1); }

    void on_message(std::string_view text) override {
        const std::string m = program_codes(text);
        for (size_t i = 0; i < m.size();) {
            if (!code(m, i)) {
                flag(kSyntax);
                return;
            }
        }
    }

    void on_trigger() override {
        if (trig_ != 4) trigger();
    }

    void on_timer() override {
        const Meter::Reading r = meter_.measure(10 / 60.0);
        reading_done((r.overload ? std::string("+9.99999E+9") : sci_text(r.value, meter_.range_spec().resolution)) +
                     "\r\n");
        if (trig_ == 1 || trig_ == 5) start_reading();
    }

private:
    void home(int f) {
        func_ = f;
        range_ = 99;
        trig_ = 1;
        select();
        trigger();
    }

    bool code(const std::string& m, size_t& i) {
        const char c = m[i++];
        auto number = [&](int& n) {
            const bool neg = i < m.size() && m[i] == '-';
            if (neg) ++i;
            if (i >= m.size() || !std::isdigit(static_cast<unsigned char>(m[i]))) return false;
            n = m[i++] - '0';
            if (neg) n = -n;
            return true;
        };
        int n = 0;
        switch (c) {
            case 'F':
                if (!number(n) || n < 1 || n > 6) return false;
                func_ = n;
                // A fixed range the new function lacks becomes its nearest.
                if (range_ != 99) {
                    const Function& f = kFunctions[func_ - 1];
                    const int top = f.lowest + static_cast<int>(f.ranges.size()) - 1;
                    range_ = range_ < f.lowest ? f.lowest : (range_ > top ? top : range_);
                }
                return select();
            case 'R':
                if (i < m.size() && m[i] == 'A') {
                    ++i;
                    range_ = 99;
                    return select();
                }
                if (!number(n)) return false;
                range_ = n;
                return select();
            case 'Z':
                return number(n) && (n == 0 || n == 1);
            case 'N':
                return number(n) && n >= 3 && n <= 5;
            case 'D':
                return number(n) && n >= 1 && n <= 3;
            case 'H':
                if (!number(n) || n < 0 || n > 7) return false;
                home(n == 0 ? 1 : (n == 7 ? 1 : n));
                return true;
            case 'T':
                if (!number(n) || n < 1 || n > 5) return false;
                trig_ = n;
                if (n == 1 || n == 3 || n == 5) trigger(); else wake_at(-1);
                return true;
            case 'M': {
                if (i + 2 > m.size() || m[i] < '0' || m[i] > '7' || m[i + 1] < '0' || m[i + 1] > '7') return false;
                set_mask(static_cast<uint8_t>((m[i] - '0') * 8 + (m[i + 1] - '0')));
                i += 2;
                return true;
            }
            case 'K':
                clear_bits(0xFF);
                return true;
            default:
                return false;
        }
    }

    // The function and range the codes name; false for a range it lacks.
    bool select() {
        const Function& f = kFunctions[func_ - 1];
        meter_.set_function(f.func, f.ranges);
        if (range_ == 99) return true;
        return meter_.set_range(range_ - f.lowest);
    }

    void trigger() {
        reading_begins();
        start_reading();
    }

    void start_reading() { work_for(10 / 60.0 * 2 + 0.005); }

    Meter meter_;
    int func_ = 1, range_ = 99, trig_ = 1;
};

}  // namespace

std::unique_ptr<Twin> make_hp3478a(const TwinSetup& s) { return std::make_unique<Hp3478a>(s); }

}  // namespace sim
