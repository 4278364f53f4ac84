// The unit's status reporting in the IEEE 488.2 manner, with its event
// queue.
//
// Every event has a code and a text and sets one bit of the standard event
// status register (ESR): 401 power on (PON), 402 operation complete (OPC),
// 1xx command errors (CME), 2xx and 5xx execution errors and warnings (EXE),
// 3xx device errors (DDE), 41x-44x query errors (QYE). DESE chooses which
// bits are reported at all (an event of a bit it masks is neither queued nor
// counted); *ESE which reported bits make the status byte's ESB; *SRE which
// status-byte bits ask for service.
//
// The queue's two rules, which the station's service-request handling
// relies on:
// - "*ESR?" answers and clears the ESR and makes readable the events queued
//   before it; its answer counts the bits of every event still queued, so it
//   stays nonzero while one is (an operation-complete event queued behind an
//   ignored one in the same service request is still fetched).
// - The unit asks for service while an unread event exists and drops the
//   request once the queue is read out.
//
//   sim::Status st;  st.ese = 255; st.sre = 32;
//   st.post(402, "Operation complete");   st.wants_service(false)  // true
//   st.read_esr()                          // 1, and 402 is readable now
//   st.next_event()                        // {402, "Operation complete"}
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace sim {

struct Event {
    int code;
    std::string text;
};

class Status {
public:
    static constexpr uint8_t kOpc = 0x01, kRqc = 0x02, kQye = 0x04, kDde = 0x08, kExe = 0x10,
                             kCme = 0x20, kUrq = 0x40, kPon = 0x80;
    static constexpr uint8_t kMav = 0x10, kEsb = 0x20, kMss = 0x40;
    static constexpr size_t kQueueSize = 32;

    // The ESR bit an event code sets.
    static uint8_t bit_of(int code);

    uint8_t ese = 0;
    uint8_t sre = 0;
    uint8_t dese = 0xFF;

    // Queues an event (unless DESE masks its bit). A full queue keeps its
    // oldest events and ends with 350 "Queue overflow".
    void post(int code, const std::string& text);
    // "*ESR?": the value, which clears the register and makes the queued
    // events readable.
    int read_esr();
    // The oldest readable event, removed from the queue; code 0 when there is
    // none (with a text that says whether events wait for "*ESR?").
    Event next_event();
    // "*CLS": the register and the queue emptied; the enables stay.
    void clear();
    // Events made readable by an earlier "*ESR?" and never read: dropped (a
    // reset of the unit starts its reporting afresh).
    void drop_stale();

    // The status byte (without MSS) and whether the unit asks for service.
    uint8_t summary() const;  // ESR bits of the register and the unread events
    uint8_t stb(bool mav) const;
    bool wants_service(bool mav) const;
    size_t queued() const { return queue_.size(); }

private:
    struct Entry {
        Event ev;
        bool readable;
    };
    uint8_t esr_ = 0;
    std::deque<Entry> queue_;
};

}  // namespace sim
