// The acquisition engine: run state, the schedule of acquisitions that the
// trigger makes, and the records they leave.
//
// Acquisitions are worked out when someone looks (a query, a waited-for
// end of a sequence): from the last one done, each arms, waits for the
// pre-trigger part of its record, takes the first trigger after that, fills
// the rest of the record, and leaves a dead time before the next arms. So
// the acquisition count advances with program time at the trigger's rate,
// and stands still without triggers in NORMAL mode.
#include <algorithm>
#include <cmath>

#include "sim/vdx540/nv_map.h"
#include "sim/vdx540/trigger.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

int Vdx540::dac(int n) const {
    for (const auto& [d, v] : dac_overrides_) {
        if (d == n) return v;
    }
    if (n >= 20 && n <= 23) return lf_dac_[n - 20];
    return 2048;
}

void Vdx540::load_dacs() {
    // The firmware loads the trims from their constants; setdac overrides
    // them until the next reset.
    for (int c = 0; c < 4; ++c) lf_dac_[c] = static_cast<int>(nv_.get(NvType::Word, nvmap::kLfDacs + 2 * c));
}

void Vdx540::update_loads() {
    if (!net_) return;
    for (int c = 0; c < 4; ++c) {
        // Switched off, the input relays rest at 1 Mohm.
        const bool fifty = powered_ && settings_.ch[c].fifty;
        if (fifty) {
            net_->set_load(inputs_[c], unit_.truth.get("r50", c), 2e-12);
        } else {
            net_->set_load(inputs_[c], unit_.truth.get("r1m", c), unit_.truth.get("c_in", c));
        }
    }
}

Signal Vdx540::channel_input(int c) const {
    if (c == cvr_channel_) return Signal::constant(cvr_voltage(unit_, cvr_range_, dac(12), temperature()));
    if (settings_.ch[c].coupling == ChannelSettings::Gnd || !net_) return Signal{};
    return net_->signal_at(inputs_[c]);
}

FrontEnd Vdx540::front(int c) const {
    double r = 0, cap = 0;
    if (net_ && c != cvr_channel_ && settings_.ch[c].coupling != ChannelSettings::Gnd) {
        r = net_->source_resistance(inputs_[c]);
        cap = net_->capacitance_at(inputs_[c]);
    }
    return front_end(unit_, settings_.ch[c], read_spc(nv_), c, dac(20 + c), r, cap);
}

Signal Vdx540::trigger_source() const {
    const int src = settings_.trigger.source;
    if (src < 1 || src > 4) return Signal{};
    Signal s = channel_input(src - 1);
    if (settings_.trigger.coupling == TriggerSettings::Ac || settings_.ch[src - 1].coupling == ChannelSettings::Ac) {
        s.dc = 0;
        s.steps.clear();
        for (PulseTrain& p : s.pulses) {
            const double m = p.mean();
            p.low -= m;
            p.high -= m;
        }
    }
    return s;
}

int Vdx540::sequence_length() const {
    switch (settings_.mode) {
        case AcqMode::Average: return settings_.num_avg;
        case AcqMode::Envelope: return settings_.num_env;
        default: return 1;
    }
}

void Vdx540::acq_run() {
    // STATE RUN, also while running: a new sequence, a new average.
    acq_.running = true;
    acq_.next_arm = now_s();
    acq_.done = 0;
    acq_.in_sequence = 0;
    acq_.recent.clear();
    acq_.auto_triggered = false;
    acq_.stale = false;
}

void Vdx540::acq_stop() {
    advance();
    refresh_records();
    acq_.running = false;
    acq_.opc = false;
}

std::optional<double> Vdx540::next_acquisition(double arm, double& trigger, bool& automatic) {
    const Settings& s = settings_;
    const double span = s.record_length * s.seconds_per_div / 50;
    const double pre = span * s.trigger_position / 100;
    const double ready = arm + pre;
    std::optional<double> t;
    if (!s.trigger.pulse) {
        if (s.trigger.source == 0) {
            t = next_line(ready);
        } else {
            t = next_crossing(trigger_source(), s.trigger.level, s.trigger.falling, ready);
        }
    }
    automatic = false;
    if (!s.trigger.normal && (!t || *t > ready + kAutoTimeout)) {
        t = ready + kAutoTimeout;
        automatic = true;
    }
    if (!t) return std::nullopt;
    trigger = *t;
    return *t + (span - pre);
}

std::optional<double> Vdx540::sequence_end() const {
    // The schedule from here on, without taking any of it.
    Vdx540& self = const_cast<Vdx540&>(*this);
    double arm = acq_.next_arm;
    int left = sequence_length() - acq_.in_sequence;
    double done = arm;
    while (left-- > 0) {
        double trig;
        bool automatic;
        const auto d = self.next_acquisition(arm, trig, automatic);
        if (!d) return std::nullopt;
        done = *d;
        arm = *d + kDeadTime;
    }
    return done;
}

void Vdx540::advance() {
    if (!acq_.running) return;
    const double now = now_s();
    const int length = sequence_length();
    double previous_done = -1;
    for (;;) {
        double trig;
        bool automatic;
        const auto done = next_acquisition(acq_.next_arm, trig, automatic);
        if (!done || *done > now) break;
        // Acquisitions that keep a steady pace (the line, a periodic
        // signal, the auto trigger) are counted in one step when many
        // have passed unseen; the records need only the latest.
        const double pace = previous_done >= 0 ? *done - previous_done : 0;
        previous_done = *done;
        if (!settings_.stop_after_sequence && pace > 0 && now - *done > 1000 * pace) {
            const double skip = std::floor((now - *done) / pace) - kRecent;
            if (skip > 0) {
                acq_.done += static_cast<long>(skip);
                acq_.total += static_cast<uint64_t>(skip);
                // A running average or envelope fills with them too.
                acq_.in_sequence = static_cast<int>(std::min<double>(length, acq_.in_sequence + skip));
                acq_.next_arm += skip * pace;
                previous_done = -1;
                acq_.recent.clear();
                continue;
            }
        }
        ++acq_.done;
        ++acq_.total;
        acq_.in_sequence = std::min(acq_.in_sequence + 1, length);
        acq_.recent.push_back(trig);
        if (acq_.recent.size() > kRecent) acq_.recent.erase(acq_.recent.begin());
        acq_.last_trigger = trig;
        acq_.auto_triggered = automatic;
        acq_.stale = true;
        acq_.next_arm = *done + kDeadTime;
        if (settings_.stop_after_sequence && acq_.in_sequence >= length) {
            complete_sequence();
            break;
        }
    }
}

void Vdx540::complete_sequence() {
    refresh_records();
    acq_.running = false;
    if (acq_.opc) {
        acq_.opc = false;
        post(402, "Operation complete");
    }
    if (work_ == Work::Acquisition) work_ = Work::None;
}

namespace {

// Trigger instants at the same phase of a strictly periodic input give the
// same trace: one of each is enough.
std::vector<double> same_phase_once(const Signal& in, const std::vector<double>& triggers) {
    if (triggers.size() < 2) return triggers;
    const bool constant = in.sines.empty() && in.pulses.empty() && in.steps.empty();
    if (constant) return {triggers.back()};
    if (!in.sines.empty() || !in.steps.empty()) return triggers;
    const double period = in.pulses.front().period;
    for (const PulseTrain& p : in.pulses) {
        if (p.period != period) return triggers;
    }
    std::vector<double> out;
    std::vector<double> phases;
    for (double t : triggers) {
        const double ph = std::fmod(t, period);
        bool seen = false;
        for (double q : phases) seen = seen || std::fabs(q - ph) < 1e-12 * period + 1e-15;
        if (seen) continue;
        phases.push_back(ph);
        out.push_back(t);
    }
    // Each distinct phase stands for as many acquisitions as it had.
    if (out.size() == 1) return out;
    return triggers;
}

}  // namespace

void Vdx540::refresh_records() {
    if (!acq_.stale || acq_.recent.empty()) return;
    acq_.stale = false;
    const int n = std::max(1, acq_.in_sequence);
    // The trigger instants that make up the records: all of a short
    // average, the latest kRecent of a long one.
    const size_t take = std::min<size_t>(acq_.recent.size(), static_cast<size_t>(n));
    std::vector<double> triggers(acq_.recent.end() - static_cast<long>(take), acq_.recent.end());
    if (settings_.mode == AcqMode::Sample || settings_.mode == AcqMode::HiRes) triggers = {triggers.back()};
    for (int c = 0; c < 4; ++c) {
        Taken& t = taken_[static_cast<size_t>(c)];
        t.pending = true;
        t.fe = front(c);
        t.input = channel_input(c);
        RecordJob& job = t.job;
        job = RecordJob{};
        job.triggers = same_phase_once(t.input, triggers);
        job.converter = &converters_[static_cast<size_t>(c)];
        job.mode = settings_.mode;
        job.acquisitions = n;
        job.seconds_per_div = settings_.seconds_per_div;
        job.length = settings_.record_length;
        job.trigger_position = settings_.trigger_position;
        job.clock_error = unit_.truth.get("clock_error", 0);
        // Every acquisition has noise of its own, the same for the same unit.
        job.seed = unit_.seed * 0x9E3779B97F4A7C15ull + acq_.total * 4 + static_cast<uint64_t>(c);
        job.source = Source{Source::Channel, c + 1};
        records_[static_cast<size_t>(c)].length = job.length;
    }
}

const Record& Vdx540::record(int c) {
    advance();
    refresh_records();
    Taken& t = taken_[static_cast<size_t>(c)];
    if (t.pending) {
        t.pending = false;
        t.job.fe = &t.fe;
        t.job.input = &t.input;
        records_[static_cast<size_t>(c)] = acquire_record(t.job);
    }
    return records_[static_cast<size_t>(c)];
}

}  // namespace sim
