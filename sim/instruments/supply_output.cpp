#include "sim/instruments/supply_output.h"

namespace sim {

SupplyOutput::SupplyOutput(Twin& owner, std::string_view port, const SupplySpec& v, const SupplySpec& i)
    : owner_(owner), term_(owner.terminal(port)), vspec_(v), ispec_(i) {
    // A supply inside its calibration interval: within half its
    // stated accuracy.
    v_gain_ = owner.random_within(v.gain_error / 2);
    v_offset_ = owner.random_within(v.offset_error / 2);
    i_gain_ = owner.random_within(i.gain_error / 2);
    i_offset_ = owner.random_within(i.offset_error / 2);
}

void SupplyOutput::voltage(double volts, double current_limit) {
    setting_ = volts;
    on_ = true;
    if (term_ == SignalNet::kNone) return;
    Signal s = Signal::constant(volts * (1 + v_gain_) + (volts == 0 ? 0 : v_offset_));
    if (vspec_.noise_rms > 0) s.noise.push_back({vspec_.noise_rms, vspec_.noise_bandwidth});
    owner_.net()->set_load(term_, SignalNet::kInf);
    owner_.net()->drive_voltage(term_, s, vspec_.r_out, current_limit);
}

void SupplyOutput::current(double amps, double compliance) {
    setting_ = amps;
    on_ = true;
    if (term_ == SignalNet::kNone) return;
    Signal s = Signal::constant(amps * (1 + i_gain_) + (amps == 0 ? 0 : i_offset_));
    if (ispec_.noise_rms > 0) s.noise.push_back({ispec_.noise_rms, ispec_.noise_bandwidth});
    owner_.net()->set_load(term_, SignalNet::kInf);
    owner_.net()->drive_current(term_, s, compliance, ispec_.r_out);
}

void SupplyOutput::off() {
    on_ = false;
    if (term_ == SignalNet::kNone) return;
    owner_.net()->release(term_);
    owner_.net()->set_load(term_, SignalNet::kInf);
}

}  // namespace sim
