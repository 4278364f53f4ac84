#include "sim/bus.h"

#include <cctype>

#include <algorithm>

#include "platform/clock.h"

namespace sim {

namespace {
std::string hex2(uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    return std::string{hex[b >> 4], hex[b & 15]};
}
}  // namespace

Bus::~Bus() {
    for (Device* d : devices_) d->bus_ = nullptr;
}

void Bus::attach(Device& dev) {
    if (dev.bus_) dev.bus_->detach(dev);
    dev.bus_ = this;
    dev.reset_interface();
    devices_.push_back(&dev);
    device_wake_changed();
    if (dev.rqs_) device_srq_changed(dev);
}

Device& Bus::add(std::unique_ptr<Device> dev) {
    Device& d = *dev;
    owned_.push_back(std::move(dev));
    attach(d);
    return d;
}

void Bus::detach(Device& dev) {
    devices_.erase(std::remove(devices_.begin(), devices_.end(), &dev), devices_.end());
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &dev), listeners_.end());
    if (talker_ == &dev) talker_ = nullptr;
    dev.bus_ = nullptr;
    device_wake_changed();
    device_srq_changed(dev);
}

Device* Bus::device_at(int primary, int secondary) const {
    for (Device* d : devices_) {
        if (d->primary_ == primary && d->secondary_ == secondary) return d;
    }
    return nullptr;
}

bool Bus::srq() const { return srq_line_; }

bool Bus::atn_handshake_held() const {
    for (const Device* d : devices_)
        if (!d->faults.off_bus && d->faults.hold_atn) return true;
    return false;
}

void Bus::note(std::string_view text) {
    if (trace_ && trace_->on()) trace_->line(number_, text);
}

void Bus::trace_cmd(uint8_t b, bool ok) {
    if (!trace_ || !trace_->on()) return;
    std::string s = "ATN " + hex2(b) + " " + trace_command(b);
    if (b == 0x20 + controller_address_ || b == 0x40 + controller_address_) s += " (board)";
    if (!ok) s += "  ERR: no device on the bus";
    trace_->line(number_, s);
}

bool Bus::command(uint8_t b) {
    bool any = false;
    for (Device* d : devices_) any = any || !d->faults.off_bus;
    trace_cmd(b, any);
    if (!any) return false;

    Device* new_talker = nullptr;
    if (b < 0x20) {
        for (Device* d : devices_) d->lpas_ = d->tpas_ = false;
        switch (b) {
            case 0x01:  // GTL
                for (Device* d : listeners_) d->remote_ = false;
                break;
            case 0x04:  // SDC
            case 0x14:  // DCL
                for (Device* d : devices_) {
                    if (d->faults.off_bus || (b == 0x04 && !d->listen_)) continue;
                    d->in_.clear();
                    d->clear_output();
                    d->on_clear();
                }
                break;
            case 0x08:  // GET
                for (Device* d : devices_) {
                    if (!d->faults.off_bus && d->listen_) d->on_trigger();
                }
                break;
            case 0x18: spe_ = true; break;
            case 0x19: spe_ = false; break;
            default: break;
        }
    } else if (b < 0x3F) {
        const int p = b - 0x20;
        for (Device* d : devices_) {
            d->tpas_ = false;
            if (d->primary_ != p) {
                d->lpas_ = false;
            } else if (d->secondary_ < 0) {
                d->listen_ = true;
                if (ren_) d->remote_ = true;
            } else {
                d->lpas_ = true;
            }
        }
    } else if (b == 0x3F) {
        for (Device* d : devices_) d->listen_ = d->lpas_ = d->tpas_ = false;
    } else if (b < 0x5F) {
        const int p = b - 0x40;
        for (Device* d : devices_) {
            d->lpas_ = false;
            if (d->primary_ != p) {
                d->talk_ = d->tpas_ = false;
            } else if (d->secondary_ < 0) {
                new_talker = d;
                d->talk_ = true;
            } else {
                d->tpas_ = true;
            }
        }
    } else if (b == 0x5F) {
        for (Device* d : devices_) d->talk_ = d->tpas_ = d->lpas_ = false;
    } else {
        const int s = b - 0x60;
        for (Device* d : devices_) {
            if (d->lpas_ && d->secondary_ == s) {
                d->listen_ = true;
                if (ren_) d->remote_ = true;
            }
            if (d->tpas_) {
                const bool mine = d->secondary_ == s;
                if (mine) new_talker = d;
                d->talk_ = mine;
            }
        }
    }
    refresh_listeners();
    if (new_talker && !spe_ && new_talker->output_pending() == 0 && !new_talker->faults.off_bus)
        new_talker->on_talk();
    if (trace_) trace_->flush();
    return true;
}

void Bus::refresh_listeners() {
    listeners_.clear();
    talker_ = nullptr;
    for (Device* d : devices_) {
        if (d->listen_) listeners_.push_back(d);
        if (d->talk_) talker_ = d;
    }
}

void Bus::unaddress_all() {
    for (Device* d : devices_) d->reset_interface();
    refresh_listeners();
}

bool Bus::send(uint8_t b, bool eoi) {
    bool any = false;
    for (Device* d : listeners_) any = any || !d->faults.off_bus;
    if (trace_ && trace_->on()) {
        std::string s = "DAT " + trace_sent(b, eoi);
        if (eoi) s += " EOI";
        if (!any) s += "  ERR: no listener";
        trace_->line(number_, s);
    }
    if (!any) return false;
    // A listener may answer (and so change the listeners) while it takes the byte.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        Device* d = listeners_[i];
        if (!d->faults.off_bus) d->accept(b, eoi);
    }
    return true;
}

std::string Bus::trace_sent(uint8_t b, bool eoi) {
    static constexpr std::string_view kWord = "PASSWORD";
    const bool ends_word = b == ';' || b == '\n' || b == '\r';
    std::string shown;
    if (hiding_ && !(b == ' ' && sent_tail_.empty()) && !ends_word) {
        shown = "** hidden";
        sent_tail_ = "x";  // past the blanks: blanks inside the word are hidden too
    } else {
        shown = trace_byte(b);
        if (hiding_ && ends_word) hiding_ = false;
        if (!hiding_) {
            sent_tail_.push_back(static_cast<char>(std::toupper(b)));
            if (sent_tail_.size() > kWord.size() + 1) sent_tail_.erase(0, 1);
            if (sent_tail_.size() == kWord.size() + 1 && sent_tail_.back() == ' ' &&
                std::string_view(sent_tail_).substr(0, kWord.size()) == kWord) {
                hiding_ = true;
                sent_tail_.clear();
            }
        }
    }
    if (eoi) {
        sent_tail_.clear();
        hiding_ = false;
    }
    return shown;
}

bool Bus::peek(uint8_t& b, bool& eoi) {
    if (atn_ || !talker_) return false;
    Device* t = talker_;
    if (t->faults.off_bus || t->faults.mute) return false;
    if (spe_) {
        b = t->status();
        eoi = false;
        return true;
    }
    int64_t now = -1;
    return t->peek(now, b, eoi);
}

void Bus::take() {
    Device* t = talker_;
    if (spe_) {
        const uint8_t stb = t->status();
        if (trace_ && trace_->on()) {
            trace_->line(number_, "DAT " + trace_byte(stb) + "  status byte of " +
                                      std::to_string(t->primary_) + (t->rqs_ ? " (RQS)" : ""));
        }
        for (Device* d : listeners_) {
            if (!d->faults.off_bus) d->accept(stb, false);
        }
        if (t->rqs_) {
            t->rqs_ = false;
            device_srq_changed(*t);
        }
        t->on_polled(stb);
        return;
    }
    const uint8_t b = static_cast<uint8_t>(t->out_[t->pos_]);
    const bool eoi = t->segs_[t->seg_].eoi && t->pos_ + 1 == t->segs_[t->seg_].end;
    if (trace_ && trace_->on()) {
        trace_->line(number_, "DAT " + trace_byte(b) + (eoi ? " EOI" : ""));
    }
    t->consumed(eoi);
    for (size_t i = 0; i < listeners_.size(); ++i) {
        Device* d = listeners_[i];
        if (!d->faults.off_bus) d->accept(b, eoi);
    }
}

void Bus::set_atn(bool on) { atn_ = on; }

void Bus::set_ifc(bool on) {
    if (on && !ifc_) {
        if (trace_ && trace_->on()) trace_->line(number_, "IFC");
        spe_ = false;
        unaddress_all();
        for (Device* d : devices_) {
            if (!d->faults.off_bus) d->on_ifc();
        }
        if (trace_) trace_->flush();
    }
    ifc_ = on;
}

void Bus::set_ren(bool on) {
    if (on == ren_) return;
    ren_ = on;
    if (trace_ && trace_->on()) trace_->line(number_, on ? "REN on" : "REN off");
    if (!on) {
        for (Device* d : devices_) d->remote_ = false;
    }
}

void Bus::device_srq_changed(Device& dev) {
    bool line = false;
    for (Device* d : devices_) line = line || (d->rqs_ && !d->faults.off_bus);
    if (line == srq_line_) return;
    srq_line_ = line;
    if (trace_ && trace_->on()) {
        trace_->line(number_, line ? "SRQ on (" + std::to_string(dev.primary_) + ")" : "SRQ off");
        trace_->flush();
    }
    if (controller_) controller_->srq_changed();
}

void Bus::device_output_queued(Device&) {
    if (controller_) controller_->bus_activity();
}

void Bus::device_wake_changed() {
    int64_t next = std::numeric_limits<int64_t>::max();
    for (Device* d : devices_) {
        if (d->wake_ >= 0) next = std::min(next, d->wake_);
    }
    next_wake_ = next;
}

void Bus::run_timers() {
    const int64_t now = plat::clock_us();
    if (now < next_wake_) return;
    for (size_t i = 0; i < devices_.size(); ++i) {
        Device* d = devices_[i];
        if (d->wake_ >= 0 && d->wake_ <= now) {
            d->wake_ = -1;
            device_wake_changed();
            d->on_timer();
        }
    }
    device_wake_changed();
}

}  // namespace sim
