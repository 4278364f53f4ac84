// The data range and source of waveform transfers, the channels on display,
// and saved set-ups.
#include <algorithm>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

std::string Source::name() const {
    static const char* const kPrefix[] = {"CH", "MATH", "REF"};
    return kPrefix[kind] + std::to_string(number);
}

namespace {
constexpr int kLongestRecord = 50000;
}  // namespace

Source CommandSet::source_arg(const Call& c, size_t i) {
    if (i >= c.args.size()) c.refuse(err::kMissingParam, "Missing parameter");
    const std::string& w = c.args[i].text;
    if (c.args[i].kind == Arg::Word) {
        struct Kind {
            const char* prefix;
            Source::Kind kind;
            int most;
        };
        for (const Kind& k : {Kind{"CH", Source::Channel, 4}, Kind{"MATH", Source::Math, 3},
                              Kind{"REF", Source::Ref, 4}}) {
            const std::string p = k.prefix;
            if (w.size() == p.size() + 1 && w.compare(0, p.size(), p) == 0 && w.back() >= '1' &&
                w.back() <= '0' + k.most)
                return Source{k.kind, w.back() - '0'};
        }
    }
    c.refuse(err::kIllegalValue, "Illegal parameter value " + w);
}

void CommandSet::data_start(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.data_start = static_cast<int>(c.integer(0, 1, kLongestRecord));
}

// The range a transfer uses: within the source's record.
int CommandSet::record_points(Vdx540& d) {
    const Source& s = d.settings_.data_source;
    const Record* r = s.kind == Source::Ref       ? &d.refs_[static_cast<size_t>(s.number - 1)]
                      : s.kind == Source::Channel ? &d.records_[static_cast<size_t>(s.number - 1)]
                                                  : nullptr;
    if (s.kind == Source::Channel && (d.acq_.running || !r || r->empty())) return d.settings_.record_length;
    return r && !r->empty() ? r->length : d.settings_.record_length;
}

std::pair<int, int> CommandSet::transfer_range(const Vdx540& d, int points) {
    const int hi = std::min(std::max(d.settings_.data_start, d.settings_.data_stop), points);
    const int lo = std::min(std::min(d.settings_.data_start, d.settings_.data_stop), hi);
    return {lo, hi};
}

void CommandSet::data_start_q(Vdx540& d, Call& c) { c.reply = nr1(transfer_range(d, record_points(d)).first); }

void CommandSet::data_stop(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.data_stop = static_cast<int>(c.integer(0, 1, kLongestRecord));
}

void CommandSet::data_stop_q(Vdx540& d, Call& c) { c.reply = nr1(transfer_range(d, record_points(d)).second); }

void CommandSet::data_width(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.data_width = static_cast<int>(c.integer(0, 1, 2));
}

void CommandSet::data_width_q(Vdx540& d, Call& c) { c.reply = nr1(d.settings_.data_width); }

void CommandSet::data_encdg(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const auto e = static_cast<Communication::Encoding>(
        c.word(0, {{"RIBINARY", 3}, {"RPBINARY", 3}, {"SRIBINARY", 3}, {"SRPBINARY", 3}, {"ASCII", 3}}));
    if (e != d.comm_.encoding) {
        d.comm_.encoding = e;
        d.keep_communication();
    }
}

void CommandSet::data_encdg_q(Vdx540& d, Call& c) {
    static const char* const kNames[] = {"RIBINARY", "RPBINARY", "SRIBINARY", "SRPBINARY", "ASCII"};
    c.reply = kNames[d.comm_.encoding];
}

void CommandSet::data_source(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.data_source = source_arg(c, 0);
}

void CommandSet::data_source_q(Vdx540& d, Call& c) { c.reply = d.settings_.data_source.name(); }

void CommandSet::select_ch(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.select[c.suffix() - 1] = c.on_off(0);
}

void CommandSet::select_ch_q(Vdx540& d, Call& c) { c.reply = d.settings_.select[c.suffix() - 1] ? "1" : "0"; }

void CommandSet::recall_setup(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    if (c.args[0].kind == Arg::Word) {
        c.word(0, {{"FACTORY", 3}});
        d.reset_settings();
        return;
    }
    const auto n = static_cast<size_t>(c.integer(0, 1, 10));
    if (!d.saved_setups_[n - 1]) c.refuse(err::kExecution, "Execution error; set-up " + nr1(n) + " is empty");
    d.advance();
    d.settings_ = *d.saved_setups_[n - 1];
    d.update_loads();
}

void CommandSet::save_setup(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const auto n = static_cast<size_t>(c.integer(0, 1, 10));
    d.saved_setups_[n - 1] = d.settings_;
}

void CommandSet::clearmenu(Vdx540&, Call& c) {
    // Takes the menu off the unit's screen; nothing on the bus changes.
    c.want_args(0, 0);
}

}  // namespace sim
