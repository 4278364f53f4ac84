// Hughes 47770H power meter with its sensor at Pm<unit>.IN.
//
// Program codes: "I" initialize; "B" dBm, "P" watts; "A" auto range,
// "G<n>" range n (1 to 5); "N<n>" n readings averaged (1 to 99); "K<cf>" the
// sensor's calibration factor in per cent (the reading is divided by it);
// "Z" zero; "R1"/"R0" the 1 mW reference; "T" one reading, answered as a
// plain number. A code it does not take sets the error bit (0x20) of the
// status byte until the next poll.
#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/instruments/hp_codes.h"
#include "sim/instruments/models.h"
#include "sim/instruments/power_sensor.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;

class Hu47770h final : public Twin {
public:
    explicit Hu47770h(const TwinSetup& s) : Twin(s), sensor_(*this, "IN") {}

    void on_message(std::string_view text) override {
        static const std::vector<std::string> kNames = {"I", "B", "P", "A", "G", "N", "K", "Z", "R", "T"};
        std::vector<ProgramCode> codes;
        if (!split_program_codes(text, kNames, codes)) return refuse();
        for (const ProgramCode& c : codes) {
            const std::string& n = c.name;
            if (n == "I") {
                dbm_ = true;
                cf_ = 100;
            } else if (n == "B" || n == "P") {
                dbm_ = n == "B";
            } else if (n == "A") {
            } else if (n == "Z") {
                sensor_.zero();
            } else if (n == "T") {
                reading();
            } else if (!c.value) {
                return refuse();
            } else if (n == "K") {
                if (*c.value < 1 || *c.value > 150) return refuse();
                cf_ = *c.value;
            } else if (n == "G") {
                if (*c.value < 1 || *c.value > 5) return refuse();
            } else if (n == "N") {
                if (*c.value < 1 || *c.value > 99) return refuse();
            } else if (n == "R") {
                if (*c.value != 0 && *c.value != 1) return refuse();
            }
        }
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }
    void reading() {
        clear_output();
        reply(sensor_.reply_text(cf_, dbm_));
    }

    PowerSensor sensor_;
    bool dbm_ = true;
    double cf_ = 100;
};

}  // namespace

std::unique_ptr<Twin> make_hu47770h(const TwinSetup& s) { return std::make_unique<Hu47770h>(s); }

}  // namespace sim
