#include "sim/instruments/coded_rf.h"

#include <algorithm>
#include <cmath>

#include "sim/instruments/hp_codes.h"
#include "sim/instruments/sine_output.h"

namespace sim {

namespace {

constexpr uint8_t kErrorBit = 0x20;

double dbm_of(double vrms) { return 10 * std::log10(vrms * vrms / 50 / 1e-3); }
double vrms_of(double dbm) { return std::sqrt(50 * 1e-3 * std::pow(10.0, dbm / 10)); }

class CodedRf final : public Twin {
public:
    CodedRf(const TwinSetup& s, const CodedRfModel& m)
        : Twin(s),
          m_(m),
          out_(*this, "OUT", {m.freq_ppm, m.harmonic_dbc}, drawn_level_model(*this, m.level_accuracy_db)) {
        names_ = {m.freq_code, m.level_code};
        for (const std::string* c : {&m.output_code, &m.off_code, &m.reset_code})
            if (!c->empty()) names_.push_back(*c);
        // Longest first, so that "APOF" is not read as "AP".
        std::sort(names_.begin(), names_.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        reset();
    }

    void on_message(std::string_view text) override {
        std::vector<ProgramCode> codes;
        if (!split_program_codes(text, names_, codes)) return refuse();
        double hz = hz_, vrms = vrms_;
        bool on = on_;
        for (const ProgramCode& c : codes) {
            if (c.name == m_.reset_code) {
                hz = m_.min_hz;
                vrms = vrms_of(m_.min_dbm);
                on = false;
            } else if (c.name == m_.off_code) {
                on = false;
            } else if (!c.value) {
                return refuse();
            } else if (c.name == m_.freq_code) {
                const auto k = unit_factor(c.unit, m_.freq_units);
                if (!k) return refuse();
                hz = *c.value * *k;
                if (!(hz >= m_.min_hz * (1 - 1e-9) && hz <= m_.max_hz * (1 + 1e-9))) return refuse();
            } else if (c.name == m_.level_code) {
                double dbm = *c.value;
                if (c.unit != m_.dbm_unit) {
                    const auto k = unit_factor(c.unit, m_.volt_units);
                    if (!k || !(*c.value > 0)) return refuse();
                    dbm = dbm_of(*c.value * *k);
                }
                if (!(dbm >= m_.min_dbm - 1e-9 && dbm <= m_.max_dbm + 1e-9)) return refuse();
                vrms = vrms_of(dbm);
                // The HP generators come on again with a new level.
                if (!m_.off_code.empty()) on = true;
            } else if (c.name == m_.output_code) {
                if (*c.value != 0 && *c.value != 1) return refuse();
                on = *c.value == 1;
            }
        }
        hz_ = hz;
        vrms_ = vrms;
        on_ = on;
        out_.set(hz_, vrms_, on_);
    }

    void on_polled(uint8_t) override { set_status(0); }

private:
    void reset() {
        hz_ = m_.min_hz;
        vrms_ = vrms_of(m_.min_dbm);
        on_ = m_.output_code.empty() && m_.off_code.empty();
        out_.set(hz_, vrms_, on_);
    }
    void refuse() { set_status(kErrorBit); }

    CodedRfModel m_;
    SineOutput out_;
    std::vector<std::string> names_;
    double hz_ = 0, vrms_ = 0;
    bool on_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_coded_rf(const TwinSetup& s, const CodedRfModel& model) {
    return std::make_unique<CodedRf>(s, model);
}

}  // namespace sim
