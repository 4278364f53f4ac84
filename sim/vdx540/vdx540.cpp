#include "sim/vdx540/vdx540.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/env.h"
#include "sim/durable_file.h"
#include "sim/vdx540/commands.h"
#include "sim/vdx540/nv_map.h"

namespace sim {

Vdx540::Vdx540(int primary, UnitSpec unit, const std::filesystem::path& state_dir, SignalNet* net, int secondary)
    : Device(primary, secondary),
      unit_(std::move(unit)),
      file_(state_dir / ("nvram-" + unit_.serial + ".bin")),
      net_(net) {
    std::string why;
    if (!make_folder(state_dir, why)) throw std::runtime_error("the simulated unit's NV RAM: " + why);
    const auto pw = plat::env_get("MOSKCALPASSWORD");
    password_ = pw && !pw->empty() ? *pw : "JUNIPER";
    for (char& c : password_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int c = 0; c < 4; ++c) converters_.emplace_back(unit_, c);
    if (net_) {
        for (int c = 0; c < 4; ++c) inputs_[c] = net_->terminal("DUT.CH" + std::to_string(c + 1));
    }
    load_or_make_nv();
    // The unit was switched on before the station started.
    power_up_sequence();
    update_srq();
}

Vdx540::~Vdx540() {
    if (nv_dirty_) save_nv();
}

// --- NV RAM ----------------------------------------------------------------

void Vdx540::load_or_make_nv() {
    std::string why;
    file_.remove_stale_temporaries();
    NvFile::Loaded got = NvFile::Loaded::Missing;
    if (!unit_.fresh_nvram) got = file_.load(nv_, why);
    if (got == NvFile::Loaded::Ok) return;
    nv_ = NvRam{};
    factory_constants();
    if (got == NvFile::Loaded::Damaged) {
        // As a unit whose battery-backed memory lost its checksum: it comes
        // up with its factory constants and says so.
        log_entry("NV RAM checksum error, factory constants loaded");
        nv_checksum_failed_ = true;
        std::fprintf(stderr, "test: the simulated unit's NV RAM was damaged and starts afresh: %s\n", why.c_str());
    }
    if (!file_.save(nv_, why)) throw std::runtime_error("the simulated unit's NV RAM: " + why);
}

void Vdx540::factory_constants() {
    nvmap::nv_defaults(nv_, unit_);
    keep_communication();
}

void Vdx540::save_nv() {
    nv_dirty_ = false;
    std::string why;
    if (file_.save(nv_, why)) {
        nv_save_failed_ = false;
        return;
    }
    // The unit cannot keep what it was told: it says so on the bus and in its
    // log (once until a save works again), and the reason goes to the
    // technician's terminal.
    if (!nv_save_failed_) {
        nv_save_failed_ = true;
        std::fprintf(stderr, "test: the simulated unit's NV RAM cannot be saved: %s\n", why.c_str());
        post(310, "Device error; NV RAM could not be saved");
    }
}

void Vdx540::keep_communication() {
    const uint8_t want[7] = {static_cast<uint8_t>(comm_.header ? 1 : 0), static_cast<uint8_t>(comm_.encoding),
                             static_cast<uint8_t>(psc_ ? 1 : 0), status_.ese, status_.sre, status_.dese,
                             nvmap::kCommunicationMark};
    uint8_t* p = nv_.data() + nvmap::kCommunication;
    if (std::equal(want, want + 7, p)) return;
    std::copy(want, want + 7, p);
    nv_changed();
}

void Vdx540::restore_communication() {
    const uint8_t* p = nv_.data() + nvmap::kCommunication;
    if (p[6] != nvmap::kCommunicationMark) return;
    comm_.header = p[0] != 0;
    comm_.encoding = static_cast<Communication::Encoding>(p[1] <= Communication::Ascii ? p[1] : 0);
    psc_ = p[2] != 0;
    status_.ese = p[3];
    status_.sre = p[4];
    status_.dese = p[5];
}

// --- power -------------------------------------------------------------------

void Vdx540::power_off() {
    if (!powered_) return;
    if (nv_dirty_) save_nv();
    powered_ = false;
    booting_ = false;
    work_ = Work::None;
    busy_until_ = 0;
    input_.clear();
    clear_output();
    withdraw_service();
    faults.off_bus = true;
    acq_ = Acquisition{};
    update_loads();
    wake_at(-1);
}

void Vdx540::power_on() {
    if (powered_) return;
    powered_ = true;
    booting_ = true;
    start_work(Work::Boot, kBootUs);
}

void Vdx540::power_up_sequence() {
    faults.off_bus = false;
    booting_ = false;
    status_ = Status{};
    restore_communication();
    if (psc_) {
        // Power-on status clear: the enables start from nothing.
        status_.ese = 0;
        status_.sre = 0;
        status_.dese = 0xFF;
    }
    unlocked_ = false;
    logged_protected_ = false;
    dac_overrides_.clear();
    saved_setups_ = {};
    powered_on_us_ = now_us();
    refs_ = {};
    records_ = {};
    taken_ = {};
    reset_settings();
    post(401, "Power on");
    if (unit_.service_mode) log_entry("Power-On Sequence run with the mode switch in SERVICE");
    if (!unit_.failing_diagnostics.empty() || nv_checksum_failed_)
        log_entry("pu_diag: power-up diagnostics failed");
    if (nv_dirty_) save_nv();
}

// --- messages ----------------------------------------------------------------

void Vdx540::on_message(std::string_view text) {
    if (!booted()) return;
    bool any = false;
    for (std::string_view m : split_messages(text)) {
        // An empty message (the line end after a text that ended in one) is
        // no command at all.
        if (m.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!any) {
            // A new message: a reply nobody read is gone, and so is every
            // reply still to come of the messages before it.
            any = true;
            clear_output();
            for (Pending& p : input_) p.discard = true;
        }
        Pending p;
        p.text = std::string(m);
        input_.push_back(std::move(p));
    }
    if (!busy()) run_messages();
    update_srq();
}

void Vdx540::on_clear() {
    // DCL empties the input buffer and the output queue (the bus did the
    // latter). Work under way goes on; the status, enables and settings stay.
    // A *WAI or *OPC? that holds the input for an acquisition is input too,
    // and an *OPC still waiting is forgotten (the sequence itself goes on).
    if (work_ == Work::Acquisition) work_ = Work::None;
    acq_.opc = false;
    if (busy() && !input_.empty() && input_.front().parser) {
        // The rest of the message being carried out was still unread input.
        Pending cur = std::move(input_.front());
        cur.discard = true;
        cur.parser = std::make_unique<MessageParser>(command_tree(), std::string_view{});
        input_.clear();
        input_.push_back(std::move(cur));
    } else {
        input_.clear();
    }
    update_srq();
}

void Vdx540::run_messages() {
    // A command's reply or service request moves the bus, which runs the
    // timers, whose wake-up would run the input again from inside the
    // message being carried out: the loop below goes on with it instead.
    if (running_messages_) return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_messages_);
    while (!input_.empty() && !busy()) {
        Pending& p = input_.front();
        run(p);
        if (busy()) break;  // the rest of it runs when the work is done
        if (!p.discard && !p.replies.empty()) {
            std::string r;
            for (size_t i = 0; i < p.replies.size(); ++i) r += (i ? ";" : "") + p.replies[i];
            reply(r);
        }
        input_.pop_front();
    }
    if (nv_dirty_) save_nv();
}

void Vdx540::run(Pending& p) {
    if (!p.parser) p.parser = std::make_unique<MessageParser>(command_tree(), p.text);
    Call c;
    for (;;) {
        try {
            if (!p.parser->next(c)) return;
            Handler h = c.query ? c.node->query : c.node->set;
            h(*this, c);
            if (c.query) {
                if (comm_.header && !c.reply.empty() && !c.node->bare && c.path[0] != '*')
                    p.replies.push_back(c.path + " " + c.reply);
                else
                    p.replies.push_back(c.reply);
            }
        } catch (const CommandError& e) {
            post(e.code, e.text);
        }
        if (busy()) return;
    }
}

void Vdx540::post(int code, const std::string& text) { status_.post(code, text); }

void Vdx540::log_entry(const std::string& text) {
    if (log_.add(text + ", " + now_text())) nv_changed();
}

std::string Vdx540::now_text() const {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const plat::DateTime t = plat::clock_now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[t.weekday % 7],
                  kMonths[(t.month + 11) % 12], t.day, t.hour, t.minute, t.second, t.year);
    return buf;
}

// --- work that takes time ------------------------------------------------------

void Vdx540::start_work(Work w, int64_t us) {
    work_ = w;
    busy_until_ = now_us() + us;
    if (busy_until_ == 0) busy_until_ = 1;
    schedule();
}

void Vdx540::schedule() {
    if (!booted() && !booting_) return;
    int64_t at = busy_until_ != 0 ? busy_until_ : -1;
    // A sequence whose end someone waits for (an *OPC, an *OPC? or *WAI).
    if (acq_.running && (acq_.opc || work_ == Work::Acquisition)) {
        // Its end as the trigger plans it; without a trigger in sight, a
        // look again soon: the bench may bring one.
        const auto end = sequence_end();
        const int64_t us = end ? static_cast<int64_t>(std::ceil(*end * 1e6)) : now_us() + kReplanUs;
        at = at < 0 ? us : std::min(at, us);
    }
    wake_at(at);
}

void Vdx540::on_timer() {
    if (booted()) advance();
    if (work_ != Work::None && work_ != Work::Acquisition && now_us() >= busy_until_) {
        const Work w = work_;
        work_ = Work::None;
        busy_until_ = 0;
        finish_work(w);
    }
    if (!busy()) run_messages();
    schedule();
    update_srq();
}

void Vdx540::finish_work(Work w) {
    switch (w) {
        case Work::Reset:
            reset_settings();
            break;
        case Work::ColdStart:
            cold_start();
            break;
        case Work::SelfCal:
            self_calibrate();
            break;
        case Work::Boot:
            power_up_sequence();
            break;
        case Work::SetLevel:
        case Work::Acquisition:
        case Work::None:
            break;
    }
    if (nv_dirty_) save_nv();
}

void Vdx540::on_polled(uint8_t) {
    // The poll took back the request; it stands again while events wait.
    update_srq();
}

void Vdx540::update_srq() {
    if (!booted()) return;
    const bool mav = output_pending() > 0;
    set_status(status_.stb(mav));
    if (status_.wants_service(mav)) {
        request_service();
    } else {
        withdraw_service();
    }
}

// --- states --------------------------------------------------------------------

void Vdx540::reset_settings() {
    settings_ = Settings{};
    dac_overrides_.clear();
    cvr_channel_ = -1;
    load_dacs();
    update_loads();
    // A unit after a reset acquires continuously.
    acq_run();
}

void Vdx540::cold_start() {
    // The firmware starts over from its factory settings. The calibration
    // constants and the self-calibration data stay; the self-calibration is
    // marked incomplete, since its conditions are gone.
    acq_.opc = false;
    reset_settings();
    saved_setups_ = {};
    refs_ = {};
    unlocked_ = false;
    status_.clear();
    status_.ese = 0;
    status_.sre = 0;
    status_.dese = 0xFF;
    keep_communication();
    nv_.put(NvType::Long, nvmap::kSpcStatus, 547);
    nv_changed();
    log_entry("Calibration constants restored");
}

void Vdx540::self_calibrate() {
    const SpcRun run = self_calibration(unit_, nv_, temperature());
    write_spc(nv_, run.data);
    for (int c = 0; c < 4; ++c) {
        if (run.failed[c]) log_entry("Signal path compensation FAILED on CH" + std::to_string(c + 1));
    }
    nv_.put(NvType::Long, nvmap::kSpcStatus, run.ok() ? 548 : 549);
    nv_changed();
    // New corrections: what is on the screen now is taken with them.
    acq_.stale = true;
}

double Vdx540::temperature() const {
    const double on = static_cast<double>(now_us() - powered_on_us_) * 1e-6;
    return ambient_ + unit_.truth.get("temp_rise", 0) * (1 - std::exp(-on / unit_.truth.get("temp_tau", 0)));
}

double Vdx540::thermometer() const { return temperature() + unit_.truth.get("thermistor_error", 0); }

std::string Vdx540::diagnostics() const {
    std::string s = "Power-up diagnostics\n";
    for (std::string_view t : unit_diagnostics()) {
        bool failed = false;
        for (const std::string& f : unit_.failing_diagnostics) failed = failed || f == t;
        if (t == "NV RAM checksum") failed = failed || nv_checksum_failed_;
        char line[64];
        std::snprintf(line, sizeof line, "%-20.*s %s\n", static_cast<int>(t.size()), t.data(),
                      failed ? "FAIL" : "pass");
        s += line;
    }
    return s;
}

}  // namespace sim
