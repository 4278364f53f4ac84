// Calibration commands: the password, the NV RAM constants, the DAC
// registers, the error log, the diagnostics and the unit's own calibrations.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

void CommandSet::password(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const Arg& a = c.args[0];
    std::string given = a.text;
    for (char& ch : given) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (given != d.password_) c.refuse(err::kExecution, "Execution error; wrong password");
    // Open until the unit is switched off or cold-started.
    d.unlocked_ = true;
}

void CommandSet::write_constant(Vdx540& d, Call& c, NvType t, int64_t addr, size_t value_arg) {
    if (!NvRam::fits(t, addr)) c.refuse(err::kOutOfRange, "Data out of range; no constant at " + nr1(addr));
    double v = 0;
    switch (t) {
        case NvType::Byte:
            // The byte holds whole degrees: a fraction is rounded (37.5 is 38).
            v = static_cast<double>(c.integer(value_arg, 0, 255));
            break;
        case NvType::Word: v = static_cast<double>(c.integer(value_arg, -32768, 65535)); break;
        case NvType::Long: v = static_cast<double>(c.integer(value_arg, INT32_MIN, INT32_MAX)); break;
        case NvType::Float: v = c.number(value_arg, -FLT_MAX, FLT_MAX); break;
    }
    if (!d.unlocked_) c.refuse(err::kExecution, "Execution error; calibration locked, PASSWORD needed");
    if (d.unit_.nvram_protected) {
        // The switch keeps the memory as it is; the firmware notes the try.
        if (!d.logged_protected_) {
            d.log_entry("NV RAM write protected");
            d.logged_protected_ = true;
        }
        return;
    }
    const NvRam before = d.nv_;
    d.nv_.put(t, addr, v);
    if (!(d.nv_ == before)) d.nv_changed();
}

void CommandSet::read_constant(Vdx540& d, Call& c, NvType t, int64_t addr) {
    if (!NvRam::fits(t, addr)) c.refuse(err::kOutOfRange, "Data out of range; no constant at " + nr1(addr));
    const double v = d.nv_.get(t, addr);
    c.reply = t == NvType::Float ? nr3_single(static_cast<float>(v)) : nr1(static_cast<int64_t>(v));
}

namespace {
constexpr int64_t kAddrMax = 1'000'000'000;
}

template <NvType T>
void CommandSet::const_at(Vdx540& d, Call& c) {
    c.want_args(2, 2);
    write_constant(d, c, T, c.integer(0, -kAddrMax, kAddrMax), 1);
}

template <NvType T>
void CommandSet::const_atoffset(Vdx540& d, Call& c) {
    c.want_args(3, 3);
    const int64_t a = c.integer(0, -kAddrMax, kAddrMax);
    const int64_t o = c.integer(1, 0, NvRam::kSize);
    write_constant(d, c, T, a + o * nv_width(T), 2);
}

template <NvType T>
void CommandSet::const_at_q(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    read_constant(d, c, T, c.integer(0, -kAddrMax, kAddrMax));
}

template <NvType T>
void CommandSet::const_atoffset_q(Vdx540& d, Call& c) {
    c.want_args(2, 2);
    const int64_t a = c.integer(0, -kAddrMax, kAddrMax);
    const int64_t o = c.integer(1, 0, NvRam::kSize);
    read_constant(d, c, T, a + o * nv_width(T));
}

#define MOSK_CONSTANT_HANDLERS(T)                                     \
    template void CommandSet::const_at<T>(Vdx540&, Call&);            \
    template void CommandSet::const_atoffset<T>(Vdx540&, Call&);      \
    template void CommandSet::const_at_q<T>(Vdx540&, Call&);          \
    template void CommandSet::const_atoffset_q<T>(Vdx540&, Call&);
MOSK_CONSTANT_HANDLERS(NvType::Byte)
MOSK_CONSTANT_HANDLERS(NvType::Word)
MOSK_CONSTANT_HANDLERS(NvType::Long)
MOSK_CONSTANT_HANDLERS(NvType::Float)
#undef MOSK_CONSTANT_HANDLERS

void CommandSet::setdac(Vdx540& d, Call& c) {
    c.want_args(2, 2);
    const int dac = static_cast<int>(c.integer(0, 0, 255));
    // The register takes 12 bits: anything beyond is clamped silently.
    const double raw = c.number(1);
    const int v = static_cast<int>(std::lround(std::clamp(raw, 0.0, 4095.0)));
    for (auto& [n, value] : d.dac_overrides_) {
        if (n == dac) {
            value = v;
            return;
        }
    }
    d.dac_overrides_.emplace_back(dac, v);
}

void CommandSet::errlog(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    c.word(0, {{"CLEAR", 3}});
    d.log_.clear();
    d.logged_protected_ = false;
    d.nv_changed();
}

void CommandSet::errlog_first_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = quoted(d.log_.first().value_or(""));
}

void CommandSet::errlog_next_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = quoted(d.log_.next().value_or(""));
}

void CommandSet::errlog_add(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    // Kept as given; a log that is full keeps what it has.
    if (d.log_.add(c.text(0))) d.nv_changed();
}

void CommandSet::diag_log_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = quoted(d.diagnostics());
}

void CommandSet::calibrate(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    switch (c.word(0, {{"INTERNAL", 3}, {"CVRSETUP", 4}})) {
        case 0: d.start_work(Vdx540::Work::SelfCal, Vdx540::kSelfCalUs); break;
        case 1:
            // The data source's channel takes the reference at its input
            // (volts per division and offset as they are) until its next
            // coupling command.
            d.cvr_channel_ = d.settings_.data_source.kind == Source::Channel ? d.settings_.data_source.number - 1 : 0;
            break;
    }
}

void CommandSet::coldstart(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    d.start_work(Vdx540::Work::ColdStart, Vdx540::kColdStartUs);
}

}  // namespace sim
