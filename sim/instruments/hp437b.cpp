// Hewlett-Packard 437B power meter with its sensor at Pm<unit>.IN.
//
// Program codes (HP 437B operating manual): "PR" preset; "LG"/"LN" dBm or
// watts; "RA" auto range, "RM<n>EN" range n (1 to 5) held; "FM<n>EN" a filter
// of 2^n readings (0 to 9); "FR<f>" with GZ, MZ, KZ or HZ: the frequency
// whose factor it takes from the sensor table in use; "SE<n>EN" sensor table
// n (0: 100 % everywhere; 1 the HP 8482A-type data of the sensor on the
// station, 2 an HP 8481A-type); "ZE" zero; "CL<cf>EN" calibrate against its
// 1 mW reference; "OC1"/"OC0" the reference on/off; "TR1" (also "TR2", "TR3")
// one reading, answered as "+D.DDDDE+DD" in dBm or watts. A code it does not
// take sets the error bit (0x20) of the status byte until the next poll.
#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/instruments/hp_codes.h"
#include "sim/instruments/models.h"
#include "sim/instruments/power_sensor.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;

// The HP 8481A-type table the meter may hold as table 2 (per cent).
double table2(double f) {
    struct P {
        double hz, pc;
    };
    static constexpr P kT[] = {{10e6, 99.9}, {100e6, 99.6}, {1e9, 99.0}, {4e9, 98.0}, {10e9, 96.1}, {18e9, 92.9}};
    if (f < kT[0].hz || f > kT[5].hz) return 100;
    for (size_t i = 1; i < 6; ++i)
        if (f <= kT[i].hz)
            return kT[i - 1].pc + (kT[i].pc - kT[i - 1].pc) * std::log(f / kT[i - 1].hz) / std::log(kT[i].hz / kT[i - 1].hz);
    return 100;
}

class Hp437b final : public Twin {
public:
    explicit Hp437b(const TwinSetup& s) : Twin(s), sensor_(*this, "IN") {}

    void on_message(std::string_view text) override {
        static const std::vector<std::string> kNames = {"PR", "LG", "LN", "RA", "RM", "FM", "FR", "SE",
                                                        "ZE", "CL", "OC", "TR", "EN"};
        std::vector<ProgramCode> codes;
        if (!split_program_codes(text, kNames, codes)) return refuse();
        for (const ProgramCode& c : codes) {
            const std::string& n = c.name;
            if (n == "EN") continue;  // the end of an entry: "RM3EN" reads as RM 3, EN
            if (n == "PR") {
                dbm_ = true;
                table_ = 0;
                hz_ = 50e6;
            } else if (n == "LG" || n == "LN") {
                dbm_ = n == "LG";
            } else if (n == "RA" || n == "ZE") {
                if (n == "ZE") sensor_.zero();
            } else if (n == "TR") {
                reading();
            } else if (!c.value) {
                return refuse();
            } else if (n == "RM") {
                if (*c.value < 1 || *c.value > 5) return refuse();
            } else if (n == "FM") {
                if (*c.value < 0 || *c.value > 9) return refuse();
            } else if (n == "SE") {
                if (*c.value < 0 || *c.value > 2) return refuse();
                table_ = static_cast<int>(*c.value);
            } else if (n == "FR") {
                const auto k = unit_factor(c.unit, {{"GZ", 1e9}, {"MZ", 1e6}, {"KZ", 1e3}, {"HZ", 1}});
                if (!k || *c.value <= 0) return refuse();
                hz_ = *c.value * *k;
            } else if (n == "CL") {
                sensor_.calibrate();
            } else if (n == "OC") {
                if (*c.value != 0 && *c.value != 1) return refuse();
            }
        }
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void refuse() { set_status(kErrorBit); }

    void reading() {
        const double cf = table_ == 1 ? PowerSensor::label_factor(hz_) : table_ == 2 ? table2(hz_) : 100;
        clear_output();
        reply(sensor_.reply_text(cf > 0 ? cf : 100, dbm_, true));
    }

    PowerSensor sensor_;
    bool dbm_ = true;
    int table_ = 0;
    double hz_ = 50e6;
};

}  // namespace

std::unique_ptr<Twin> make_hp437b(const TwinSetup& s) { return std::make_unique<Hp437b>(s); }

}  // namespace sim
