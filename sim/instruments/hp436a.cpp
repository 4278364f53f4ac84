// Hewlett-Packard 436A power meter with its sensor at Pm<unit>.IN.
//
// Program codes (HP 436A operating manual): "D" dBm, "A" watts; "9" auto
// range, "1".."5" range held; "Z" zero; "T" (also "V") one reading, "H"
// hold, "I" free run. A reading is answered as status (P valid, R over
// range, Q/S under range in watts/dBm), range digit, mode letter and the
// value with four digits: "P1D-1234E-02" is -12.34 dBm, ended by CR LF. Its
// calibration factor is a front-panel switch, left at 100 %. A code it does
// not take sets the error bit (0x20) of the status byte until the next poll.
//
// Figures (data sheet): with an 8482A-type sensor, -30 dBm to +20 dBm;
// below that the reading is under range, above it over range.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/instruments/models.h"
#include "sim/instruments/power_sensor.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;
constexpr double kMinDbm = -30, kMaxDbm = 20;

class Hp436a final : public Twin {
public:
    explicit Hp436a(const TwinSetup& s) : Twin(s), sensor_(*this, "IN") {}

    void on_message(std::string_view text) override {
        for (char c : text) {
            if (c == ' ' || c == '\r' || c == '\n') continue;
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c == 'D' || c == 'A') dbm_ = c == 'D';
            else if (c == '9') range_ = 0;
            else if (c >= '1' && c <= '5') range_ = c - '0';
            else if (c == 'Z') sensor_.zero();
            else if (c == 'T' || c == 'V') reading();
            else if (c == 'H' || c == 'I') {
            } else return set_status(kErrorBit);
        }
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void reading() {
        const double w = sensor_.read(100);
        const double dbm = w > 0 ? 10 * std::log10(w / 1e-3) : -99.99;
        char status = 'P';
        if (dbm > kMaxDbm) status = 'R';
        else if (dbm < kMinDbm) status = dbm_ ? 'S' : 'Q';
        // Auto range: the decade of the reading (range 1 the lowest).
        const int range = range_ ? range_ : std::clamp(static_cast<int>(std::floor((dbm + 30) / 10)) + 1, 1, 5);
        const double v = dbm_ ? dbm : w;
        // Four digits of mantissa and a two-digit exponent: -1234E-02.
        int e = 0;
        double m = std::fabs(v);
        if (m > 0) {
            e = static_cast<int>(std::floor(std::log10(m))) - 3;
            m /= std::pow(10.0, e);
            if (std::lround(m) >= 10000) {
                m /= 10;
                ++e;
            }
        }
        char b[32];
        std::snprintf(b, sizeof b, "%c%d%c%c%04ldE%c%02d\r\n", status, range, dbm_ ? 'D' : 'A', v < 0 ? '-' : '+',
                      std::lround(m), e < 0 ? '-' : '+', std::abs(e));
        clear_output();
        reply(b);
    }

    PowerSensor sensor_;
    bool dbm_ = true;
    int range_ = 0;
};

}  // namespace

std::unique_ptr<Twin> make_hp436a(const TwinSetup& s) { return std::make_unique<Hp436a>(s); }

}  // namespace sim
