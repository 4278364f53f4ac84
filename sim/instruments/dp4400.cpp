// DP4400 precision DC source: a voltage or a current on one output
// (terminal OUT), programmed with fixed-width strings.
//
//   V<r><sign><7 digits>   a voltage of digits x 10^(r - 6) V (r 0-3):
//                          V1+0500000 is 5 V, V2+0125000 12.5 V
//   A<sign><6 digits>      a current in microamperes: A-020000 is -20 mA
//
// Several may follow one another in a message, blanks between them are
// ignored. Beyond 100 V or 100 mA, or a string of another shape, the
// source keeps its output and sets the error bit (0x20) of its status byte
// until the next poll; there is no service request.
//
// Figures (data sheet): voltage +/-(15 ppm of setting + 3 uV), 5 uV rms
// noise to 100 kHz, 5 mOhm output resistance, 100 mA current limit;
// current +/-(100 ppm + 1 uA), compliance +/-10 V. It powers up at 0 V.
#include <cctype>
#include <cmath>
#include <string>

#include "sim/instruments/models.h"
#include "sim/instruments/supply_output.h"

namespace sim {

namespace {

constexpr uint8_t kError = 0x20;
constexpr SupplySpec kVolts{15e-6, 3e-6, 5e-6, 100e3, 0.005};
constexpr SupplySpec kAmps{100e-6, 1e-6, 20e-9, 100e3, 1e9};
constexpr double kMaxV = 100, kMaxI = 0.1, kLimitI = 0.1, kCompliance = 10;

class Dp4400 final : public Twin {
public:
    explicit Dp4400(const TwinSetup& s) : Twin(s), out_(*this, "OUT", kVolts, kAmps) { out_.voltage(0, kLimitI); }

    void on_message(std::string_view text) override {
        std::string m;
        for (char c : text) {
            if (c != ' ' && c != '\t') m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        size_t i = 0;
        while (i < m.size()) {
            if (!one(m, i)) {
                set_status(kError);
                return;
            }
        }
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    static bool digits(const std::string& m, size_t at, size_t n) {
        if (at + n > m.size()) return false;
        for (size_t k = at; k < at + n; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(m[k]))) return false;
        }
        return true;
    }

    bool one(const std::string& m, size_t& i) {
        const char kind = m[i];
        if (kind == 'V') {
            if (i + 10 > m.size() || m[i + 1] < '0' || m[i + 1] > '3' || (m[i + 2] != '+' && m[i + 2] != '-') ||
                !digits(m, i + 3, 7))
                return false;
            double v = std::stod(m.substr(i + 3, 7)) * std::pow(10.0, (m[i + 1] - '0') - 6);
            if (m[i + 2] == '-') v = -v;
            if (std::fabs(v) > kMaxV + 1e-9) return false;
            out_.voltage(v, kLimitI);
            i += 10;
            return true;
        }
        if (kind == 'A') {
            if (i + 8 > m.size() || (m[i + 1] != '+' && m[i + 1] != '-') || !digits(m, i + 2, 6)) return false;
            double a = std::stod(m.substr(i + 2, 6)) * 1e-6;
            if (m[i + 1] == '-') a = -a;
            if (std::fabs(a) > kMaxI + 1e-12) return false;
            out_.current(a, kCompliance);
            i += 8;
            return true;
        }
        return false;
    }

    SupplyOutput out_;
};

}  // namespace

std::unique_ptr<Twin> make_dp4400(const TwinSetup& s) { return std::make_unique<Dp4400>(s); }

}  // namespace sim
