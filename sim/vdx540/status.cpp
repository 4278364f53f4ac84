#include "sim/vdx540/status.h"

namespace sim {

uint8_t Status::bit_of(int code) {
    if (code == 401 || code == 404) return kPon;
    if (code == 402) return kOpc;
    if (code == 403) return kUrq;
    if (code == 405) return kRqc;
    if (code >= 410 && code < 500) return kQye;
    if (code >= 100 && code < 200) return kCme;
    if (code >= 300 && code < 400) return kDde;
    // 2xx execution errors, 5xx execution warnings, 2xxx measurement errors.
    return kExe;
}

void Status::post(int code, const std::string& text) {
    const uint8_t bit = bit_of(code);
    if ((dese & bit) == 0) return;
    esr_ |= bit;
    if (queue_.size() >= kQueueSize) return;
    if (queue_.size() == kQueueSize - 1) {
        queue_.push_back({{350, "Queue overflow"}, false});
        esr_ |= bit_of(350);
        return;
    }
    queue_.push_back({{code, text}, false});
}

int Status::read_esr() {
    const int v = summary();
    esr_ = 0;
    for (Entry& e : queue_) e.readable = true;
    return v;
}

Event Status::next_event() {
    if (!queue_.empty() && queue_.front().readable) {
        Event ev = std::move(queue_.front().ev);
        queue_.pop_front();
        return ev;
    }
    if (!queue_.empty()) return {0, "No events to report - new events pending *ESR?"};
    return {0, "No events to report - queue empty"};
}

void Status::clear() {
    esr_ = 0;
    queue_.clear();
}

void Status::drop_stale() {
    while (!queue_.empty() && queue_.front().readable) queue_.pop_front();
}

uint8_t Status::summary() const {
    uint8_t s = esr_;
    for (const Entry& e : queue_) s |= bit_of(e.ev.code);
    return s;
}

uint8_t Status::stb(bool mav) const {
    uint8_t b = mav ? kMav : 0;
    if (summary() & ese) b |= kEsb;
    return b;
}

bool Status::wants_service(bool mav) const { return (stb(mav) & sre & ~kMss) != 0; }

}  // namespace sim
