#include "sim/device.h"

#include "platform/clock.h"
#include "sim/bus.h"

namespace sim {

Device::Device(int primary, int secondary) : primary_(primary), secondary_(secondary) {}

Device::~Device() {
    if (bus_) bus_->detach(*this);
}

void Device::reply(std::string_view bytes) { send(bytes, !faults.no_eoi); }

void Device::send(std::string_view bytes, bool eoi) {
    if (bytes.empty()) return;
    const size_t at = out_.size();
    out_.append(bytes);
    if (faults.garbage) {
        for (size_t i = at; i < out_.size(); ++i) {
            if (!(i + 1 == out_.size() && out_[i] == '\n')) out_[i] = '#';
        }
    }
    const int64_t ready = faults.reply_delay_us > 0 ? plat::clock_us() + faults.reply_delay_us : 0;
    segs_.push_back(Segment{out_.size(), eoi && !faults.no_eoi, ready});
    if (bus_) bus_->device_output_queued(*this);
}

void Device::clear_output() {
    out_.clear();
    segs_.clear();
    pos_ = 0;
    seg_ = 0;
}

void Device::request_service() {
    if (rqs_) return;
    rqs_ = true;
    if (bus_) bus_->device_srq_changed(*this);
}

void Device::withdraw_service() {
    if (!rqs_) return;
    rqs_ = false;
    if (bus_) bus_->device_srq_changed(*this);
}

void Device::wake_at(int64_t t_us) {
    wake_ = t_us;
    if (bus_) bus_->device_wake_changed();
}

int64_t Device::now_us() const { return plat::clock_us(); }

bool Device::peek(int64_t& now, uint8_t& b, bool& eoi) {
    if (pos_ >= out_.size()) return false;
    const Segment& s = segs_[seg_];
    if (s.ready_at != 0) {
        if (now < 0) now = plat::clock_us();
        if (s.ready_at > now) return false;
    }
    b = static_cast<uint8_t>(out_[pos_]);
    eoi = s.eoi && pos_ + 1 == s.end;
    return true;
}

void Device::consumed(bool) {
    ++pos_;
    if (pos_ == segs_[seg_].end) ++seg_;
    if (pos_ == out_.size()) clear_output();
}

void Device::accept(uint8_t b, bool eoi) {
    in_.push_back(static_cast<char>(b));
    if (!eoi) return;
    raw_.swap(in_);
    in_.clear();
    std::string_view text = raw_;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    on_message(text);
    if (faults.spurious_srq) request_service();
}

void Device::reset_interface() {
    listen_ = false;
    talk_ = false;
    lpas_ = false;
    tpas_ = false;
}

}  // namespace sim
