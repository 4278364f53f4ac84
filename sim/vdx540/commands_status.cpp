// IEEE 488.2 common commands, the event queue and the unit's identity.
#include <charconv>
#include <cstdlib>

#include "sim/vdx540/commands.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

std::string nr1(int64_t v) { return std::to_string(v); }

namespace {
// "2.5e-09" or "1e+00" as NR3: "2.5E-9", "1.0E+0".
std::string nr3_of(const std::string& s) {
    const size_t e = s.find('e');
    std::string m = s.substr(0, e);
    if (m.find('.') == std::string::npos) m += ".0";
    const int x = std::atoi(s.c_str() + e + 1);
    return m + "E" + (x < 0 ? "-" : "+") + std::to_string(std::abs(x));
}
}  // namespace

std::string nr3(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return nr3_of(std::string(buf, r.ptr));
}

std::string nr3_single(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return nr3_of(std::string(buf, r.ptr));
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char ch : s) {
        q += ch;
        if (ch == '"') q += '"';
    }
    return q + "\"";
}

void CommandSet::rst(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    // Events someone made readable and left belong to the state before the
    // reset (a power-on event nobody waited for, say).
    d.status_.drop_stale();
    // An *OPC still waiting is forgotten: the sequence it waited for is gone.
    d.acq_.opc = false;
    d.reset_settings();
    d.start_work(Vdx540::Work::Reset, Vdx540::kResetUs);
}

void CommandSet::cls(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    d.status_.clear();
    // So is an *OPC still waiting.
    d.acq_.opc = false;
}

bool CommandSet::sequence_pending(Vdx540& d) {
    d.advance();
    return d.acq_.running && d.settings_.stop_after_sequence;
}

void CommandSet::opc(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    if (sequence_pending(d)) {
        d.acq_.opc = true;
        d.schedule();
    } else {
        d.post(402, "Operation complete");
    }
}

void CommandSet::opc_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    // The answer leaves with the rest of the message, after the sequence.
    c.reply = "1";
    if (sequence_pending(d)) d.wait_for_sequence();
}

void CommandSet::wai(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    if (sequence_pending(d)) d.wait_for_sequence();
}

void CommandSet::esr_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = nr1(d.status_.read_esr());
}

namespace {
uint8_t register_value(const Call& c) {
    c.want_args(1, 1);
    return static_cast<uint8_t>(c.integer(0, 0, 255));
}
}  // namespace

void CommandSet::ese(Vdx540& d, Call& c) {
    d.status_.ese = register_value(c);
    d.keep_communication();
}

void CommandSet::ese_q(Vdx540& d, Call& c) { c.reply = nr1(d.status_.ese); }

void CommandSet::sre(Vdx540& d, Call& c) {
    d.status_.sre = register_value(c) & ~Status::kMss;
    d.keep_communication();
}

void CommandSet::sre_q(Vdx540& d, Call& c) { c.reply = nr1(d.status_.sre); }

void CommandSet::dese(Vdx540& d, Call& c) {
    d.status_.dese = register_value(c);
    d.keep_communication();
}

void CommandSet::dese_q(Vdx540& d, Call& c) { c.reply = nr1(d.status_.dese); }

void CommandSet::stb_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    uint8_t b = d.status_.stb(false);
    if (d.status_.wants_service(false)) b |= Status::kMss;
    c.reply = nr1(b);
}

void CommandSet::psc(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    d.psc_ = c.number(0) != 0;
    d.keep_communication();
}

void CommandSet::psc_q(Vdx540& d, Call& c) { c.reply = d.psc_ ? "1" : "0"; }

void CommandSet::idn_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = "VDX," + d.unit_.model + "," + d.unit_.serial + "," + d.unit_.cal_firmware + " " + d.unit_.firmware;
}

void CommandSet::tst_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = d.diagnostics().find("FAIL") == std::string::npos ? "0" : "1";
}

void CommandSet::event_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = nr1(d.status_.next_event().code);
}

void CommandSet::evmsg_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    const Event e = d.status_.next_event();
    c.reply = nr1(e.code) + "," + quoted(e.text);
}

void CommandSet::evqty_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = nr1(static_cast<int64_t>(d.status_.queued()));
}

void CommandSet::id_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = d.unit_.model + "," + d.unit_.cal_firmware + "," + d.unit_.firmware;
}

void CommandSet::header(Vdx540& d, Call& c) {
    c.want_args(1, 1);
    const bool on = c.on_off(0);
    if (on != d.comm_.header) {
        d.comm_.header = on;
        d.keep_communication();
    }
}

void CommandSet::header_q(Vdx540& d, Call& c) { c.reply = d.comm_.header ? "1" : "0"; }

void CommandSet::busy_q(Vdx540& d, Call& c) {
    c.want_args(0, 0);
    c.reply = d.busy() || sequence_pending(d) ? "1" : "0";
}

}  // namespace sim
