#include "sim/instruments/sine_output.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kSourceOhms = 50;
}

SineOutput::SineOutput(Twin& owner, std::string_view port, const SineSpec& spec, const RfLevelModel& model)
    : owner_(owner), term_(owner.terminal(port)), spec_(spec), model_(model) {
    freq_error_ = owner.random_within(spec.freq_ppm / 2) * 1e-6;
    apply();
}

void SineOutput::set(double hz, double vrms, bool on) {
    hz_ = hz;
    vrms_ = vrms;
    on_ = on;
    apply();
}

double SineOutput::true_frequency() const { return hz_ * (1 + freq_error_); }

double SineOutput::true_level() const {
    if (!on_ || vrms_ <= 0) return 0;
    const double dbm = 10 * std::log10(vrms_ * vrms_ / kSourceOhms / 1e-3);
    return vrms_ / model_.pad_ratio * model_.gain(hz_, dbm);
}

void SineOutput::apply() {
    if (term_ == SignalNet::kNone) return;
    Signal s;
    const double v = true_level();
    if (v > 0) {
        // Into a matched load the terminal sees half the open-circuit
        // voltage: the open-circuit peak is twice the delivered peak.
        const double peak = 2 * v * std::sqrt(2.0);
        const double f = true_frequency();
        s.sines.push_back({peak, f, 0.0});
        const double h2 = peak * std::pow(10.0, spec_.harmonic_dbc / 20);
        s.sines.push_back({h2, 2 * f, 0.0});
        s.sines.push_back({h2 / 2, 3 * f, 0.0});
    }
    owner_.net()->set_load(term_, SignalNet::kInf);
    owner_.net()->drive_voltage(term_, s, kSourceOhms);
}

RfLevelModel drawn_level_model(Twin& owner, double spec_db) {
    RfLevelModel m;
    const double third = spec_db / 3;
    m.offset_db = owner.random_within(third);
    m.ripple = {{std::fabs(owner.random_within(third)), 2.5 + owner.random_within(1.0), owner.random_within(M_PI)}};
    m.slope_db_per_ghz = owner.random_within(third);
    m.level_slope_db = owner.random_within(third / 5);
    return m;
}

}  // namespace sim
