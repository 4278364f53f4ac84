#include "sim/instruments/fluke_rf.h"

#include <cmath>
#include <string>
#include <vector>

#include "sim/instruments/hp_codes.h"
#include "sim/instruments/sine_output.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;
constexpr double kMaxHz = 1050e6;
constexpr double kMaxVrms = 2.0;  // the overrange's top, +19 dBm
constexpr SineSpec kSpec{2.0, -65};

double dbm_of(double vrms) { return 10 * std::log10(vrms * vrms / 50 / 1e-3); }
double vrms_of(double dbm) { return std::sqrt(50 * 1e-3 * std::pow(10.0, dbm / 10)); }

RfLevelModel unit_model(Twin& t) {
    if (t.setup().unit != 1) {
        RfLevelModel m = drawn_level_model(t, 1.0);
        m.pad_ratio = 2;
        return m;
    }
    RfLevelModel m = fluke6060a_station_unit();
    // Drift since the characterization, well inside the table's accuracy.
    m.offset_db += t.random_within(0.005);
    return m;
}

class FlukeRf final : public Twin {
public:
    FlukeRf(const TwinSetup& s, const FlukeRange& r)
        : Twin(s), range_(r), out_(*this, "OUT", kSpec, unit_model(*this)) {
        out_.set(hz_, vrms_of(-120), false);
    }

    void on_message(std::string_view text) override {
        static const std::vector<std::string> kNames = {"AE", "AI", "FI", "FE", "AP", "FR", "RO"};
        std::vector<ProgramCode> codes;
        if (!split_program_codes(text, kNames, codes)) return refuse();
        double hz = hz_, vrms = vrms_;
        bool on = on_;
        for (const ProgramCode& c : codes) {
            if (!c.value) return refuse();
            if (c.name == "FR") {
                const auto k = unit_factor(c.unit, {{"HZ", 1}, {"KZ", 1e3}, {"MZ", 1e6}, {"GZ", 1e9}});
                if (!k) return refuse();
                hz = *c.value * *k;
                if (!(hz >= range_.min_hz - 1e-6 && hz <= kMaxHz + 1e-6)) return refuse();
            } else if (c.name == "AP") {
                double dbm = 0;
                if (c.unit == "DB") {
                    dbm = *c.value;
                } else {
                    const auto k = unit_factor(c.unit, {{"V", 1}, {"MV", 1e-3}, {"UV", 1e-6}});
                    if (!k || !(*c.value > 0)) return refuse();
                    dbm = dbm_of(*c.value * *k);
                }
                vrms = vrms_of(dbm);
                if (!(dbm >= range_.min_dbm - 1e-9 && vrms <= kMaxVrms * (1 + 1e-9))) return refuse();
            } else if (c.name == "RO") {
                if (*c.value != 0 && *c.value != 1) return refuse();
                on = *c.value == 1;
            } else if (*c.value != 0 && *c.value != 1) {  // modulation switches
                return refuse();
            }
        }
        hz_ = hz;
        vrms_ = vrms;
        on_ = on;
        out_.set(hz_, vrms_, on_);
    }

    void on_polled(uint8_t) override { set_status(0); }

    void setting(RfSetting* s) const {
        s->hz = hz_;
        s->vrms = vrms_;
        s->on = on_;
        s->true_hz = out_.true_frequency();
        s->true_vrms = out_.true_level();
    }

private:
    void refuse() { set_status(kErrorBit); }

    FlukeRange range_;
    SineOutput out_;
    double hz_ = 1e6, vrms_ = 0;
    bool on_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_fluke_rf(const TwinSetup& s, const FlukeRange& range) {
    return std::make_unique<FlukeRf>(s, range);
}

bool fluke_setting(const Twin& t, RfSetting* out) {
    const auto* f = dynamic_cast<const FlukeRf*>(&t);
    if (!f) return false;
    f->setting(out);
    return true;
}

}  // namespace sim
