// A device on a simulated GPIB bus.
//
// Instrument and DUT models derive from Device. The bus does the byte-level
// work (addressing, handshake, EOI, serial poll); a model sees whole messages
// and answers with whole replies:
//
//   class Meter : public sim::Device {
//   public:
//       Meter() : Device(22) {}                       // primary address 22
//       void on_message(std::string_view text) override {
//           if (text == "READ?") reply("+1.000E+0\n");  // last byte goes with EOI
//       }
//   };
//   bus.attach(meter);                                // or bus.add(std::make_unique<Meter>())
//
// Service requests: set_status() keeps the status byte without RQS;
// request_service() asserts SRQ and sets RQS (0x40) in the byte that the next
// serial poll reads; the poll clears RQS and releases SRQ, then on_polled()
// tells the model. Program time (now_us) follows the platform clock, so
// delays pass at once with the fast clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Bus;

// Faults a device can be given (all off by default).
struct Faults {
    bool off_bus = false;         // not on the bus: takes part in nothing at all
    bool mute = false;            // never answers: listens, but never sends a byte (nor a poll byte)
    int64_t reply_delay_us = 0;   // a reply can be read only this long after it was made
    bool no_eoi = false;          // replies end without EOI on their last byte
    bool garbage = false;         // answers garbage: every reply byte but a final LF becomes '#'
    bool spurious_srq = false;    // raises SRQ without cause after every message it receives
    bool hold_atn = false;        // hung: holds the handshake of every interface message (ATN)
};

class Device {
public:
    // secondary: -1 for none, else 0..30 (sent on the bus as 0x60 + secondary).
    explicit Device(int primary, int secondary = -1);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int primary() const { return primary_; }
    int secondary() const { return secondary_; }
    Faults faults;

    // --- what a model overrides ---------------------------------------
    // A message ended by a byte with EOI; a trailing LF or CR LF is removed
    // (raw_message() keeps it).
    virtual void on_message(std::string_view text) { (void)text; }
    // DCL, or SDC while addressed to listen. The input and output queues are
    // already cleared.
    virtual void on_clear() {}
    // GET while addressed to listen.
    virtual void on_trigger() {}
    // Its talk address came (again) while it has nothing to send: a model may
    // reply now.
    virtual void on_talk() {}
    // The time asked for with wake_at has come.
    virtual void on_timer() {}
    // The status byte `stb` was read by a serial poll.
    virtual void on_polled(uint8_t stb) { (void)stb; }
    // IFC: every interface function is idle again.
    virtual void on_ifc() {}

    // --- what a model calls --------------------------------------------
    // Queues a reply; its last byte goes with EOI (unless the no_eoi fault).
    void reply(std::string_view bytes);
    // Queues bytes; EOI with the last one when `eoi`.
    void send(std::string_view bytes, bool eoi);
    void clear_output();
    // Bytes queued and not yet read.
    size_t output_pending() const { return out_.size() - pos_; }
    void set_status(uint8_t stb) { stb_ = stb & ~0x40; }
    uint8_t status() const { return static_cast<uint8_t>(stb_ | (rqs_ ? 0x40 : 0)); }
    void request_service();
    void withdraw_service();
    bool requesting_service() const { return rqs_; }
    bool remote() const { return remote_; }
    bool listening() const { return listen_; }
    bool talking() const { return talk_; }
    // Asks for on_timer at program time `t_us` (replaces an earlier request).
    void wake_at(int64_t t_us);
    int64_t now_us() const;
    const std::string& raw_message() const { return raw_; }
    Bus* bus() const { return bus_; }

private:
    friend class Bus;

    struct Segment {
        size_t end;        // one past the segment's last byte in out_
        bool eoi;          // EOI with the last byte
        int64_t ready_at;  // program time from which it can be read (0: at once)
    };

    // Next byte to send; false when none can go now.
    bool peek(int64_t& now, uint8_t& b, bool& eoi);
    void consumed(bool eoi);
    void accept(uint8_t b, bool eoi);
    void reset_interface();

    int primary_;
    int secondary_;
    Bus* bus_ = nullptr;

    std::string in_;
    std::string raw_;
    std::string out_;
    size_t pos_ = 0;
    std::vector<Segment> segs_;
    size_t seg_ = 0;

    uint8_t stb_ = 0;
    bool rqs_ = false;
    bool listen_ = false;
    bool talk_ = false;
    bool lpas_ = false;
    bool tpas_ = false;
    bool remote_ = false;
    int64_t wake_ = -1;
};

}  // namespace sim
