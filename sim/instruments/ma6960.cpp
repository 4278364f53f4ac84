// Marconi 6960 RF power meter with a 6910-series sensor at Pm<unit>.IN,
// whose head carries its own calibration data.
//
// Program codes: "IP" preset; "UN0"/"UN1" dBm or watts, "SR-" no service
// request; "AR1" auto range, "AR0" with "RG<n>" range n (1 to 5); "AV<n>"
// n readings averaged (1 to 256); "FR<f>MZ" the frequency whose factor the
// head's data give; "SE<n>" sensor input (1 or 2); "ZE" zero; "PR1"/"PR0"
// the power reference; "TR" one reading, answered as a plain number. A code
// it does not take sets the error bit (0x20) of the status byte until the
// next poll.
#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/instruments/hp_codes.h"
#include "sim/instruments/models.h"
#include "sim/instruments/power_sensor.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;

class Ma6960 final : public Twin {
public:
    explicit Ma6960(const TwinSetup& s) : Twin(s), sensor_(*this, "IN") {}

    void on_message(std::string_view text) override {
        static const std::vector<std::string> kNames = {"IP", "UN", "SR", "AR", "RG", "AV", "FR", "SE", "ZE", "PR", "TR"};
        std::string t(text);
        // "SR-": the minus is the code's own.
        for (size_t p; (p = t.find("SR-")) != std::string::npos;) t.replace(p, 3, "SR0");
        std::vector<ProgramCode> codes;
        if (!split_program_codes(t, kNames, codes)) return refuse();
        for (const ProgramCode& c : codes) {
            const std::string& n = c.name;
            if (n == "IP") {
                dbm_ = true;
                hz_ = 50e6;
            } else if (n == "ZE") {
                sensor_.zero();
            } else if (n == "TR") {
                reading();
            } else if (!c.value) {
                return refuse();
            } else if (n == "UN") {
                if (*c.value != 0 && *c.value != 1) return refuse();
                dbm_ = *c.value == 0;
            } else if (n == "FR") {
                if (c.unit != "MZ" || *c.value <= 0) return refuse();
                hz_ = *c.value * 1e6;
            } else if (n == "AV") {
                if (*c.value < 1 || *c.value > 256) return refuse();
            } else if (n == "RG") {
                if (*c.value < 1 || *c.value > 5) return refuse();
            } else if (n == "SE") {
                if (*c.value != 1 && *c.value != 2) return refuse();
            }
        }
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }
    void reading() {
        // The head's own data correct the reading exactly as the sensor is.
        const double eff = sensor_.efficiency(hz_);
        clear_output();
        reply(sensor_.reply_text(eff > 0 ? eff * 100 : 100, dbm_));
    }

    PowerSensor sensor_;
    bool dbm_ = true;
    double hz_ = 50e6;
};

}  // namespace

std::unique_ptr<Twin> make_ma6960(const TwinSetup& s) { return std::make_unique<Ma6960>(s); }

}  // namespace sim
