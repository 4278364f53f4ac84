// The time base, the acquisition system and the trigger.
#include <algorithm>
#include <cmath>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/trigger.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

namespace {
constexpr int kRecordLengths[] = {500, 1000, 2500, 5000, 15000, 50000};
}  // namespace

void CommandSet::hor_scale(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.seconds_per_div = within(d, c, c.number(0), 500e-12, 10);
}

void CommandSet::hor_scale_q(Vdx540& d, Call& c) { c.reply = nr3(d.settings_.seconds_per_div); }

void CommandSet::hor_delay_scale(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.delay_seconds_per_div = within(d, c, c.number(0), 500e-12, 10);
}

void CommandSet::hor_delay_scale_q(Vdx540& d, Call& c) { c.reply = nr3(d.settings_.delay_seconds_per_div); }

void CommandSet::hor_mode(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.delayed = c.word(0, {{"MAIN", 4}, {"DELAYED", 3}}) == 1;
}

void CommandSet::hor_mode_q(Vdx540& d, Call& c) { c.reply = d.settings_.delayed ? "DELAYED" : "MAIN"; }

void CommandSet::hor_recordlength(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const int64_t n = c.integer(0, 1, kRecordLengths[5]);
    // The shortest record that holds as many points.
    for (int len : kRecordLengths) {
        if (len >= n) {
            d.settings_.record_length = len;
            break;
        }
    }
}

void CommandSet::hor_recordlength_q(Vdx540& d, Call& c) { c.reply = nr1(d.settings_.record_length); }

void CommandSet::hor_trigger_position(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger_position = within(d, c, c.number(0), 0, 100);
}

void CommandSet::hor_trigger_position_q(Vdx540& d, Call& c) { c.reply = nr3(d.settings_.trigger_position); }

void CommandSet::acq_mode(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    static constexpr AcqMode kModes[] = {AcqMode::Sample, AcqMode::HiRes, AcqMode::Average, AcqMode::Envelope};
    d.settings_.mode = kModes[c.word(0, {{"SAMPLE", 3}, {"HIRES", 3}, {"AVERAGE", 3}, {"ENVELOPE", 3}})];
}

void CommandSet::acq_mode_q(Vdx540& d, Call& c) {
    static const char* const kNames[] = {"SAMPLE", "HIRES", "AVERAGE", "ENVELOPE"};
    c.reply = kNames[static_cast<int>(d.settings_.mode)];
}

void CommandSet::acq_numavg(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.num_avg = static_cast<int>(within(d, c, static_cast<double>(c.integer(0, INT32_MIN, INT32_MAX)), 2, 10000));
}

void CommandSet::acq_numavg_q(Vdx540& d, Call& c) { c.reply = nr1(d.settings_.num_avg); }

void CommandSet::acq_numenv(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.num_env = static_cast<int>(within(d, c, static_cast<double>(c.integer(0, INT32_MIN, INT32_MAX)), 1, 2000));
}

void CommandSet::acq_numenv_q(Vdx540& d, Call& c) { c.reply = nr1(d.settings_.num_env); }

void CommandSet::acq_stopafter(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.stop_after_sequence = c.word(0, {{"RUNSTOP", 5}, {"SEQUENCE", 3}}) == 1;
}

void CommandSet::acq_stopafter_q(Vdx540& d, Call& c) {
    c.reply = d.settings_.stop_after_sequence ? "SEQUENCE" : "RUNSTOP";
}

void CommandSet::acq_state(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    bool run;
    if (c.args[0].kind == Arg::Number) {
        run = c.args[0].value != 0;
    } else {
        run = c.word(0, {{"RUN", 3}, {"ON", 2}, {"STOP", 4}, {"OFF", 3}}) < 2;
    }
    if (run) {
        d.acq_run();
    } else {
        d.acq_stop();
    }
}

void CommandSet::acq_state_q(Vdx540& d, Call& c) {
    d.advance();
    c.reply = d.acq_.running ? "1" : "0";
}

void CommandSet::acq_numacq_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    d.advance();
    c.reply = nr1(d.acq_.done);
}

void CommandSet::trig_main(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    c.word(0, {{"SETLEVEL", 4}});
    // The level halfway between the source's extremes; it takes the unit a
    // moment, and nothing else runs meanwhile.
    const TriggerSettings& t = d.settings_.trigger;
    const int src = t.pulse ? t.pulse_source : t.source;
    if (src >= 1 && src <= 4) {
        Signal s = d.channel_input(src - 1);
        d.settings_.trigger.level = mid_level(s, d.now_s());
    } else {
        d.settings_.trigger.level = 0;
    }
    d.start_work(Vdx540::Work::SetLevel, Vdx540::kSetLevelUs);
}

void CommandSet::trig_mode(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.trigger.normal = c.word(0, {{"AUTO", 4}, {"NORMAL", 4}}) == 1;
}

void CommandSet::trig_mode_q(Vdx540& d, Call& c) { c.reply = d.settings_.trigger.normal ? "NORMAL" : "AUTO"; }

void CommandSet::trig_type(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.trigger.pulse = c.word(0, {{"EDGE", 4}, {"PULSE", 3}}) == 1;
}

void CommandSet::trig_type_q(Vdx540& d, Call& c) { c.reply = d.settings_.trigger.pulse ? "PULSE" : "EDGE"; }

void CommandSet::trig_level(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.trigger.level = within(d, c, c.number(0), -100, 100);
}

void CommandSet::trig_level_q(Vdx540& d, Call& c) { c.reply = nr3(d.settings_.trigger.level); }

namespace {
// CH1..CH4 (1..4), LINE (0), AUX (5).
int trigger_source(const Call& c) {
    if (c.args.size() == 1 && c.args[0].kind == Arg::Word) {
        const std::string& w = c.args[0].text;
        if (w.size() == 3 && w[0] == 'C' && w[1] == 'H' && w[2] >= '1' && w[2] <= '4') return w[2] - '0';
    }
    return c.word(0, {{"LINE", 4}, {"AUXILIARY", 3}}) == 0 ? 0 : 5;
}
const char* source_name(int s) {
    static const char* const kNames[] = {"LINE", "CH1", "CH2", "CH3", "CH4", "AUX"};
    return kNames[s];
}
}  // namespace

void CommandSet::trig_edge_source(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.trigger.source = trigger_source(c);
}

void CommandSet::trig_edge_source_q(Vdx540& d, Call& c) { c.reply = source_name(d.settings_.trigger.source); }

void CommandSet::trig_edge_slope(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.advance();
    d.settings_.trigger.falling = c.word(0, {{"RISE", 4}, {"FALL", 4}}) == 1;
}

void CommandSet::trig_edge_slope_q(Vdx540& d, Call& c) { c.reply = d.settings_.trigger.falling ? "FALL" : "RISE"; }

void CommandSet::trig_edge_coupling(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.coupling = static_cast<TriggerSettings::Coupling>(
        c.word(0, {{"DC", 2}, {"AC", 2}, {"NOISEREJ", 5}, {"HFREJ", 3}, {"LFREJ", 3}}));
}

void CommandSet::trig_edge_coupling_q(Vdx540& d, Call& c) {
    static const char* const kNames[] = {"DC", "AC", "NOISEREJ", "HFREJ", "LFREJ"};
    c.reply = kNames[d.settings_.trigger.coupling];
}

void CommandSet::trig_pulse_source(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const int s = trigger_source(c);
    if (s < 1 || s > 4) c.refuse(err::kIllegalValue, "Illegal parameter value " + c.args[0].text);
    d.settings_.trigger.pulse_source = s;
}

void CommandSet::trig_pulse_class(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.runt = c.word(0, {{"GLITCH", 4}, {"RUNT", 4}}) == 1;
}

void CommandSet::trig_glitch_width(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.glitch_width = within(d, c, c.number(0), 1e-9, 2);
}

void CommandSet::trig_glitch_polarity(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.glitch_polarity =
        static_cast<int>(c.word(0, {{"POSITIVE", 3}, {"NEGATIVE", 3}, {"EITHER", 3}}));
}

void CommandSet::trig_glitch_filter(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.glitch_reject = c.word(0, {{"ACCEPT", 3}, {"REJECT", 3}}) == 1;
}

void CommandSet::trig_runt_polarity(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.runt_polarity = static_cast<int>(c.word(0, {{"POSITIVE", 3}, {"NEGATIVE", 3}, {"EITHER", 3}}));
}

void CommandSet::trig_runt_high(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.runt_high = within(d, c, c.number(0), -100, 100);
}

void CommandSet::trig_runt_low(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.trigger.runt_low = within(d, c, c.number(0), -100, 100);
}

void CommandSet::trig_delay_level(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    within(d, c, c.number(0), -100, 100);
}

void CommandSet::trig_state_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    d.advance();
    // TRIGGER while triggers come, else what the acquisition waits in.
    const double now = d.now_s();
    if (!d.acq_.running) {
        c.reply = "SAVE";
    } else if (now - d.acq_.last_trigger < 0.1 && !d.acq_.auto_triggered) {
        c.reply = "TRIGGER";
    } else if (!d.settings_.trigger.normal) {
        c.reply = "AUTO";
    } else {
        c.reply = "READY";
    }
}

void CommandSet::sigcompslope(Vdx540& d, Call& c) {
    c.want_args(1, 3);
    std::string s;
    for (const Arg& a : c.args) s += (s.empty() ? "" : ",") + a.text;
    d.settings_.trigger.sigcompslope = s;
}

}  // namespace sim
