// HP 3456A digital voltmeter (6 1/2 digits).
//
// Program codes as its operating manual gives them, any number in one
// message, upper or lower case: H (home), S0/S1 (shift) with F1-F5 (DCV,
// ACV, ACV+DCV, 2-wire and 4-wire ohms), R1 (auto) to R9, T1-T4 (internal,
// external, single, hold), Z0/Z1 (auto-zero), FL0/FL1 (filter), SO0/SO1
// (system output mode), SM<3 octal digits> (service request mask), M0-M9
// (math), D0-D3, RS0/RS1, a number stored into a register with ST<r>
// (integration time in power-line cycles with STI) and RE<r>. A code it
// does not know, or a range the function lacks, sets the error bit.
//
// Status byte (serial poll): 0x04 data ready, 0x10 syntax error / illegal
// instrument state, 0x80 reading over range; a service request when a bit
// of the mask is set. Reading output: "+1.234567E+0", CR LF, EOI.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "sim/instruments/reading_text.h"
#include "sim/instruments/status_bits.h"
#include "sim/instruments/meter.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr uint8_t kReady = 0x04;
constexpr uint8_t kError = 0x10;
constexpr uint8_t kOverload = 0x80;

// HP 3456A data sheet, 90 days, 23 +/- 5 degC, 10 PLC or more
// (its published accuracy): DCV +/-(0.0020 % of reading + 2 counts) on
// 1 V to 100 V, 0.1 V range 0.0030 % + 10 counts, 1000 V 0.0030 % + 2;
// input resistance > 10 GOhm on 0.1-10 V, 10 MOhm on 100 and 1000 V;
// 20 % over range (display to 1 199 999 counts).
constexpr MeterRange kDcv[] = {
    {0.1, 1.2, 30e-6, 10 * 1e-7, 0.5e-7, 1e-7, 10e9},
    {1, 1.2, 20e-6, 2 * 1e-6, 0.4e-6, 1e-6, 10e9},
    {10, 1.2, 20e-6, 2 * 1e-5, 0.4e-5, 1e-5, 10e9},
    {100, 1.2, 20e-6, 2 * 1e-4, 0.4e-4, 1e-4, 10e6},
    {1000, 1.2, 30e-6, 2 * 1e-3, 0.4e-3, 1e-3, 10e6},
};
// ACV (true rms, 400 Hz - 20 kHz): +/-(0.15 % of reading + 0.02 % of range);
// input 1 MOhm; ranges 1 V to 1000 V.
constexpr MeterRange kAcv[] = {
    {1, 1.2, 1.5e-3, 2e-4, 2e-5, 1e-6, 1e6},
    {10, 1.2, 1.5e-3, 2e-3, 2e-4, 1e-5, 1e6},
    {100, 1.2, 1.5e-3, 2e-2, 2e-3, 1e-4, 1e6},
    {1000, 1.2, 1.5e-3, 2e-1, 2e-2, 1e-3, 1e6},
};
// Ohms (4-wire figures; 2-wire adds the leads): 100 Ohm 0.0030 % + 4 counts,
// 1 k - 100 kOhm 0.0020 % + 2, 1 MOhm 0.0050 % + 2, 10 MOhm 0.050 % + 2,
// 100 MOhm 0.5 %, 1 GOhm 5 %; test currents 1 mA, 1 mA, 100 uA, 50 uA,
// 5 uA, 500 nA, 500 nA, 500 nA.
constexpr MeterRange kOhms[] = {
    {1e2, 1.2, 30e-6, 4e-4, 1e-4, 1e-4, 1e-3},  {1e3, 1.2, 20e-6, 2e-3, 4e-4, 1e-3, 1e-3},
    {1e4, 1.2, 20e-6, 2e-2, 4e-3, 1e-2, 1e-4},  {1e5, 1.2, 20e-6, 2e-1, 4e-2, 1e-1, 5e-5},
    {1e6, 1.2, 50e-6, 2, 0.4, 1, 5e-6},         {1e7, 1.2, 5e-4, 20, 4, 10, 5e-7},
    {1e8, 1.2, 5e-3, 200, 40, 100, 5e-7},       {1e9, 1.2, 5e-2, 2000, 400, 1000, 5e-7},
};

class Hp3456a final : public BitStatusTwin {
public:
    explicit Hp3456a(const TwinSetup& s) : BitStatusTwin(s, kReady), meter_(*this, "IN") { home(); }

    void on_message(std::string_view text) override {
        const std::string m = program_codes(text);
        size_t i = 0;
        while (i < m.size()) {
            if (!code(m, i)) {
                flag(kError);
                return;  // the rest of a message after a bad code is lost
            }
        }
    }

    void on_trigger() override {
        if (trig_ != 4) trigger();
    }

    void on_timer() override {
        if (awaiting_line_) {
            awaiting_line_ = false;
            trigger();
            return;
        }
        const double aperture = plc_ / 60.0;
        Meter::Reading r = meter_.measure(aperture);
        if (r.overload) flag(kOverload);
        reading_done((r.overload ? std::string("+1.999999E+9") : sci_text(r.value, meter_.range_spec().resolution)) +
                     "\r\n");
        if (trig_ == 1) start_reading();  // internal trigger: the next reading follows
        if (trig_ == 2) await_line(false);
    }

    void on_clear() override {
        clear_bits(0xFF);
        awaiting_line_ = false;
        wake_at(-1);
    }

private:
    void home() {
        shift_ = 0;
        func_ = 1;
        range_code_ = 1;
        trig_ = 1;
        autozero_ = true;
        plc_ = 10;
        set_mask(0);
        clear_bits(0xFF);
        select();
        start_reading();
    }

    // One program code at m[i]; false for a code the meter does not know.
    bool code(const std::string& m, size_t& i) {
        auto digits = [&](size_t& j) {
            const size_t start = j;
            while (j < m.size() && std::isdigit(static_cast<unsigned char>(m[j]))) ++j;
            return m.substr(start, j - start);
        };
        const char c = m[i];
        if (c == ' ' || c == ',' || c == ';') {
            ++i;
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
            // A number for a register: <number>ST<register>.
            size_t j = i;
            char* end = nullptr;
            const double v = std::strtod(m.c_str() + i, &end);
            j = static_cast<size_t>(end - m.c_str());
            if (j == i || m.compare(j, 2, "ST") != 0 || j + 2 >= m.size()) return false;
            const char reg = m[j + 2];
            if (std::string("NGIDLHMRUYZ").find(reg) == std::string::npos) return false;
            if (reg == 'I') {
                if (v <= 0 || v > 100) return false;
                plc_ = v;
            }
            i = j + 3;
            return true;
        }
        auto two = [&](const char* p) { return m.compare(i, 2, p) == 0; };
        if (two("SM")) {
            size_t j = i + 2;
            const std::string d = digits(j);
            if (d.size() != 3 || d.find_first_of("89") != std::string::npos) return false;
            set_mask(static_cast<uint8_t>(std::stoi(d, nullptr, 8)));
            i = j;
            return true;
        }
        if (two("SO") || two("FL") || two("RS")) return flag_code(m, i, 2, 1);
        if (two("RE")) {
            if (i + 2 >= m.size() || std::string("NGIDLHMRUYZ").find(m[i + 2]) == std::string::npos) return false;
            i += 3;
            return true;
        }
        size_t j = i + 1;
        const std::string d = digits(j);
        const int n = d.empty() ? -1 : std::stoi(d);
        switch (c) {
            case 'H':
                if (!d.empty()) return false;
                home();
                break;
            case 'S':
                if (n != 0 && n != 1) return false;
                shift_ = n;
                break;
            case 'F':
                if (n < 1 || n > 5) return false;
                func_ = n;
                select();
                break;
            case 'R':
                if (n < 1 || n > 9) return false;
                range_code_ = n;
                select();
                break;
            case 'T':
                if (n < 1 || n > 4) return false;
                trig_ = n;
                // T1 runs, T3 takes one reading now; T2 waits for a trigger
                // at the rear EXT TRIG input, T4 holds.
                if (n == 1 || n == 3) trigger(); else if (n == 2) await_line(true); else wake_at(-1);
                break;
            case 'Z':
                if (n != 0 && n != 1) return false;
                autozero_ = n == 1;
                break;
            case 'M':
                if (n < 0 || n > 9) return false;
                break;
            case 'D':
                if (n < 0 || n > 3) return false;
                break;
            default:
                return false;
        }
        i = j;
        return true;
    }

    bool flag_code(const std::string& m, size_t& i, size_t len, int max) {
        if (i + len >= m.size()) return false;
        const int n = m[i + len] - '0';
        if (n < 0 || n > max) return false;
        i += len + 1;
        return true;
    }

    // The function and range the codes now name; a combination the meter
    // does not have is an illegal state.
    void select() {
        valid_ = true;
        if (shift_ == 1) {  // ratio functions: no reference input on this bench
            valid_ = false;
        } else if (func_ == 1) {
            meter_.set_function(MeterFunc::DCV, kDcv);
            valid_ = range_code_ == 1 || meter_.set_range(range_code_ - 2);
        } else if (func_ == 2 || func_ == 3) {
            meter_.set_function(MeterFunc::ACV, kAcv);
            valid_ = range_code_ == 1 || meter_.set_range(range_code_ - 3);
        } else {
            meter_.set_function(func_ == 4 ? MeterFunc::OHMS : MeterFunc::OHMS4, kOhms);
            valid_ = range_code_ == 1 || meter_.set_range(range_code_ - 2);
        }
        if (!valid_) flag(kError);
    }

    // On this bench the rear EXT TRIG input is wired to the station's
    // line-synchronous trigger: one pulse per power-line cycle (60 Hz).
    // Programming T2 discards the reading not yet read: the next is taken
    // at the next pulse.
    void await_line(bool discard) {
        const int64_t cycle = 1'000'000 / 60;
        if (discard) reading_begins();
        awaiting_line_ = true;
        wake_at((now_us() / cycle + 1) * cycle);
    }

    // A trigger starts a new reading: the one before it is no longer ready.
    void trigger() {
        awaiting_line_ = false;
        reading_begins();
        start_reading();
    }

    void start_reading() {
        if (!valid_) return;
        // The aperture, then as long again for the auto-zero reading.
        const double t = plc_ / 60.0 * (autozero_ ? 2 : 1) + 0.005;
        work_for(t);
    }

    Meter meter_;
    int shift_ = 0, func_ = 1, range_code_ = 1, trig_ = 1;
    bool awaiting_line_ = false;  // T2: the next line-cycle pulse starts a reading
    bool autozero_ = true, valid_ = true;
    double plc_ = 10;
};

}  // namespace

std::unique_ptr<Twin> make_hp3456a(const TwinSetup& s) { return std::make_unique<Hp3456a>(s); }

}  // namespace sim
