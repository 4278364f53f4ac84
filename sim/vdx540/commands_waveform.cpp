// Waveform transfer, the preamble, reference memories and measurements.
#include <algorithm>
#include <cstdio>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/measure.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

namespace {

struct MeasName {
    const char* name;
    int short_len;
    MeasType type;
};
const MeasName kMeasTypes[] = {
    {"AMPLITUDE", 3, MeasType::Amplitude}, {"PK2PK", 3, MeasType::Pk2Pk},   {"FREQUENCY", 4, MeasType::Frequency},
    {"PERIOD", 3, MeasType::Period},       {"RMS", 3, MeasType::Rms},       {"MEAN", 4, MeasType::Mean},
    {"MAXIMUM", 3, MeasType::Maximum},     {"MINIMUM", 3, MeasType::Minimum}, {"HIGH", 4, MeasType::High},
    {"LOW", 3, MeasType::Low},
};

std::string format_g(double v, const char* fmt) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The text for the waveform's identification, as the screen labels it.
std::string wfid(const Record& r) {
    static const char* const kCoupling[] = {"DC", "AC", "GND"};
    static const char* const kMode[] = {"Sample", "Hi Res", "Average", "Envelope"};
    const double v = r.vertical.volts;
    const std::string volts = v < 1 ? format_g(v * 1000, "%.4gmV") : format_g(v, "%.4gV");
    const double s = r.seconds_per_div;
    const std::string time = s < 1e-6   ? format_g(s * 1e9, "%.4gns")
                             : s < 1e-3 ? format_g(s * 1e6, "%.4gus")
                             : s < 1    ? format_g(s * 1e3, "%.4gms")
                                        : format_g(s, "%.4gs");
    return r.source.name().substr(0, 2) == "CH"
               ? "Ch" + r.source.name().substr(2) + ", " + kCoupling[r.vertical.coupling] + " coupling, " + volts +
                     "/div, " + time + "/div, " + std::to_string(r.length) + " points, " +
                     kMode[static_cast<int>(r.mode)] + " mode"
               : r.source.name() + ", " + volts + "/div, " + time + "/div, " + std::to_string(r.length) + " points";
}

}  // namespace

const Record* CommandSet::record_of(Vdx540& d, const Source& s) {
    switch (s.kind) {
        case Source::Channel: return &d.record(s.number - 1);
        case Source::Ref: return &d.refs_[static_cast<size_t>(s.number - 1)];
        case Source::Math: return nullptr;
    }
    return nullptr;
}

void CommandSet::curve_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    const Record* r = record_of(d, d.settings_.data_source);
    if (!r || r->empty()) c.refuse(err::kExecution, "Execution error; no waveform in " + d.settings_.data_source.name());
    const auto [start, stop] = transfer_range(d, r->length);
    const int width = d.settings_.data_width;
    const Communication::Encoding enc = d.comm_.encoding;
    std::string data;
    if (enc == Communication::Ascii) {
        for (int k = start; k <= stop; ++k) {
            const size_t i = static_cast<size_t>(k - 1);
            data += (k > start ? "," : "") + std::to_string(width == 1 ? r->narrow(i) : r->wide[i]);
        }
        c.reply = data;
        return;
    }
    const bool lsb_first = enc == Communication::SriBinary || enc == Communication::SrpBinary;
    const bool positive = enc == Communication::RpBinary || enc == Communication::SrpBinary;
    data.reserve(static_cast<size_t>(stop - start + 1) * static_cast<size_t>(width));
    for (int k = start; k <= stop; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        if (width == 1) {
            const int v = r->narrow(i) + (positive ? 128 : 0);
            data += static_cast<char>(v & 0xFF);
        } else {
            const unsigned v = static_cast<unsigned>(r->wide[i] + (positive ? 32768 : 0)) & 0xFFFF;
            const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>(v >> 8);
            data += lsb_first ? lo : hi;
            data += lsb_first ? hi : lo;
        }
    }
    const std::string len = std::to_string(data.size());
    // A definite-length block, then the line end of the reply.
    c.reply = "#" + std::to_string(len.size()) + len + data + "\n";
}

void CommandSet::wfmpre_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    const Record* r = record_of(d, d.settings_.data_source);
    if (!r || r->empty()) c.refuse(err::kExecution, "Execution error; no waveform in " + d.settings_.data_source.name());
    static const char* const kEnc[] = {"BIN", "BIN", "BIN", "BIN", "ASC"};
    const bool lsb = d.comm_.encoding == Communication::SriBinary || d.comm_.encoding == Communication::SrpBinary;
    const bool rp = d.comm_.encoding == Communication::RpBinary || d.comm_.encoding == Communication::SrpBinary;
    const int w = d.settings_.data_width;
    const double per_level = w == 1 ? kLevelsPerDiv : kLevelsPerDiv * 256.0;
    const bool h = d.comm_.header;
    auto field = [&](const char* name, const std::string& value) { return (h ? std::string(name) + " " : "") + value; };
    std::string p = h ? ":WFMPRE:" : "";
    p += field("BYT_NR", nr1(w)) + ";";
    p += field("BIT_NR", nr1(8 * w)) + ";";
    p += field("ENCDG", kEnc[d.comm_.encoding]) + ";";
    p += field("BN_FMT", rp ? "RP" : "RI") + ";";
    p += field("BYT_OR", lsb ? "LSB" : "MSB") + ";";
    p += (h ? ":WFMPRE:" + r->source.name() + ":" : std::string()) + field("WFID", quoted(wfid(*r))) + ";";
    p += field("NR_PT", nr1(r->length)) + ";";
    p += field("PT_FMT", r->mode == AcqMode::Envelope ? "ENV" : "Y") + ";";
    p += field("XUNIT", "\"s\"") + ";";
    p += field("XINCR", nr3(r->xincr)) + ";";
    p += field("PT_OFF", nr1(static_cast<int64_t>(r->length * r->trigger_position / 100))) + ";";
    p += field("YUNIT", "\"V\"") + ";";
    p += field("YMULT", nr3(r->vertical.volts / per_level)) + ";";
    p += field("YOFF", nr3(r->vertical.position * per_level)) + ";";
    p += field("YZERO", nr3(r->vertical.offset));
    // The preamble writes its own headers.
    c.reply = p;
}

void CommandSet::meas_method(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.settings_.histogram = c.word(0, {{"MINMAX", 4}, {"HISTOGRAM", 3}}) == 1;
}

void CommandSet::meas_method_q(Vdx540& d, Call& c) { c.reply = d.settings_.histogram ? "HISTOGRAM" : "MINMAX"; }

void CommandSet::meas_source(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    (c.suffix() == 2 ? d.settings_.meas_source2 : d.settings_.meas_source) = source_arg(c, 0);
}

void CommandSet::meas_source_q(Vdx540& d, Call& c) {
    c.reply = (c.suffix() == 2 ? d.settings_.meas_source2 : d.settings_.meas_source).name();
}

void CommandSet::meas_type(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    if (c.args[0].kind != Arg::Word) c.refuse(err::kDataType, "Data type error; a word is wanted");
    for (size_t k = 0; k < std::size(kMeasTypes); ++k) {
        if (mnemonic_matches(c.args[0].text, kMeasTypes[k].name, kMeasTypes[k].short_len)) {
            d.settings_.meas_type = static_cast<int>(k);
            return;
        }
    }
    c.refuse(err::kIllegalValue, "Illegal parameter value " + c.args[0].text);
}

void CommandSet::meas_type_q(Vdx540& d, Call& c) { c.reply = kMeasTypes[d.settings_.meas_type].name; }

void CommandSet::meas_value_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    const Record* r = record_of(d, d.settings_.meas_source);
    const Measured m = measure(r ? *r : Record{}, kMeasTypes[d.settings_.meas_type].type, d.settings_.histogram);
    // A measurement that fails answers 9.9E37 and says why in an event.
    if (!m.ok()) d.post(m.event, m.text);
    c.reply = nr3(m.value);
}

void CommandSet::save_waveform(Vdx540& d, Call& c) {
    c.want_args(2, 2);
    const Source from = source_arg(c, 0);
    const Source to = source_arg(c, 1);
    if (to.kind != Source::Ref) c.refuse(err::kIllegalValue, "Illegal parameter value " + c.args[1].text);
    const Record* r = record_of(d, from);
    if (!r || r->empty()) c.refuse(err::kExecution, "Execution error; no waveform in " + from.name());
    Record copy = *r;
    copy.source = to;
    d.refs_[static_cast<size_t>(to.number - 1)] = std::move(copy);
}

void CommandSet::delete_waveform(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    if (c.args[0].kind == Arg::Word && mnemonic_matches(c.args[0].text, "ALL", 3)) {
        d.refs_ = {};
        return;
    }
    const Source s = source_arg(c, 0);
    if (s.kind != Source::Ref) c.refuse(err::kIllegalValue, "Illegal parameter value " + c.args[0].text);
    d.refs_[static_cast<size_t>(s.number - 1)] = Record{};
}

}  // namespace sim
