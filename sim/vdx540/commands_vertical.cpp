// The vertical system of each channel, the calibrated reference, zoom and
// the internal temperature.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

double CommandSet::within(Vdx540& d, const Call& c, double v, double lo, double hi) {
    if (v >= lo && v <= hi) return v;
    d.post(err::kSettingsConflict, "Settings conflict; " + nr3(v) + " is set to " + nr3(std::clamp(v, lo, hi)) +
                                       " - " + c.header);
    return std::clamp(v, lo, hi);
}

namespace {

// The offset range of a V/div: the attenuator's.
double offset_range(double volts) { return volts < 0.0995 ? 1.0 : volts < 0.9995 ? 10.0 : 100.0; }

}  // namespace

// The settings of the call's channel (CH1..CH4 in its header).
#define CHANNEL (d.settings_.ch[static_cast<size_t>(c.suffix() - 1)])

void CommandSet::ch_volts(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    ChannelSettings& s = CHANNEL;
    s.volts = within(d, c, c.number(0), 1e-3, 10);
    const double r = offset_range(s.volts);
    if (std::fabs(s.offset) > r) s.offset = std::clamp(s.offset, -r, r);
}

void CommandSet::ch_volts_q(Vdx540& d, Call& c) { c.reply = nr3(CHANNEL.volts); }

void CommandSet::ch_position(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    CHANNEL.position = within(d, c, c.number(0), -5, 5);
}

void CommandSet::ch_position_q(Vdx540& d, Call& c) { c.reply = nr3(CHANNEL.position); }

void CommandSet::ch_offset(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const double r = offset_range(CHANNEL.volts);
    // The value is kept as sent: its precision is the station's.
    CHANNEL.offset = within(d, c, c.number(0), -r, r);
}

void CommandSet::ch_offset_q(Vdx540& d, Call& c) { c.reply = nr3(CHANNEL.offset); }

void CommandSet::ch_coupling(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    CHANNEL.coupling = static_cast<ChannelSettings::Coupling>(c.word(0, {{"DC", 2}, {"AC", 2}, {"GND", 3}}));
    // A coupling command takes the channel off the reference.
    if (d.cvr_channel_ == c.suffix() - 1) d.cvr_channel_ = -1;
}

void CommandSet::ch_coupling_q(Vdx540& d, Call& c) {
    static const char* const kNames[] = {"DC", "AC", "GND"};
    c.reply = kNames[CHANNEL.coupling];
}

void CommandSet::ch_impedance(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    CHANNEL.fifty = c.word(0, {{"FIFTY", 3}, {"MEG", 3}}) == 0;
    d.update_loads();
}

void CommandSet::ch_impedance_q(Vdx540& d, Call& c) { c.reply = CHANNEL.fifty ? "FIFTY" : "MEG"; }

void CommandSet::ch_bandwidth(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    CHANNEL.bandwidth =
        static_cast<ChannelSettings::Bandwidth>(c.word(0, {{"FULL", 3}, {"TWENTY", 3}, {"HUNDRED", 3}}));
}

void CommandSet::ch_bandwidth_q(Vdx540& d, Call& c) {
    static const char* const kNames[] = {"FULL", "TWENTY", "HUNDRED"};
    c.reply = kNames[CHANNEL.bandwidth];
}

void CommandSet::ch_noisygain(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    CHANNEL.noisygain = c.on_off(0);
}

void CommandSet::ch_noisygain_q(Vdx540& d, Call& c) { c.reply = CHANNEL.noisygain ? "1" : "0"; }

#undef CHANNEL

void CommandSet::refselect(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    // 1, 2, 3: the X100, X10 and X1 ranges.
    d.cvr_range_ = static_cast<Band>(c.integer(0, 1, 3) - 1);
}

void CommandSet::refselect_q(Vdx540& d, Call& c) { c.reply = nr1(static_cast<int>(d.cvr_range_) + 1); }

void CommandSet::temperature_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", d.thermometer());
    c.reply = buf;
}

void CommandSet::zoom_state(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.zoom = c.on_off(0);
}

void CommandSet::zoom_state_q(Vdx540& d, Call& c) { c.reply = d.settings_.zoom ? "1" : "0"; }

void CommandSet::zoom_vertical(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.zoom_vertical = within(d, c, c.number(0), 0.1, 100);
}

void CommandSet::zoom_vertical_q(Vdx540& d, Call& c) { c.reply = nr3(d.settings_.zoom_vertical); }

}  // namespace sim
