// A simulated GPIB bus: the devices on it and the lines the controller (the
// board's uPD7210) drives.
//
// The controller side is used by the chip emulation: interface messages with
// ATN, data bytes it sends as talker, data bytes it takes as listener. Devices
// are attached by the bench (or a test) and are not owned unless added with
// add().
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "sim/device.h"
#include "sim/trace.h"

namespace sim {

// What the bus tells its controller.
class BusController {
public:
    virtual ~BusController() = default;
    virtual void srq_changed() = 0;
    // A device queued output or a timed event passed: bytes may move now.
    virtual void bus_activity() = 0;
};

class Bus {
public:
    explicit Bus(int number) : number_(number) {}
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    int number() const { return number_; }

    // --- the bench side ------------------------------------------------
    void attach(Device& dev);
    Device& add(std::unique_ptr<Device> dev);
    void detach(Device& dev);
    // The device at a primary (and secondary, -1 none) address, or nullptr.
    Device* device_at(int primary, int secondary = -1) const;
    const std::vector<Device*>& devices() const { return devices_; }

    bool srq() const;
    bool ren() const { return ren_; }
    bool atn() const { return atn_; }

    void set_trace(Trace* trace) { trace_ = trace; }
    Trace* trace() const { return trace_; }
    // Writes a free-form note into the trace (when one is set).
    void note(std::string_view text);

    // --- the controller side -------------------------------------------
    void set_controller(BusController* c) { controller_ = c; }
    void set_controller_address(int a) { controller_address_ = a; }
    // An interface message with ATN. False when no device takes part in the
    // handshake (nothing on the bus).
    bool command(uint8_t b);
    // True when a device holds the handshake of interface messages: a byte
    // sent with ATN is then neither taken nor refused.
    bool atn_handshake_held() const;
    // A data byte from the controller as talker. False when no device
    // listens: the byte is lost.
    bool send(uint8_t b, bool eoi);
    // The next data byte the addressed device talker offers (its status byte
    // in a serial poll); false when none is ready now.
    bool peek(uint8_t& b, bool& eoi);
    // The controller (as listener) took the byte that peek offered.
    void take();
    void set_atn(bool on);
    void set_ifc(bool on);
    void set_ren(bool on);
    // Runs device timers that are due. Cheap when none is pending.
    void service_timers() {
        if (next_wake_ != std::numeric_limits<int64_t>::max()) run_timers();
    }

    // --- called by devices ---------------------------------------------
    void device_srq_changed(Device& dev);
    void device_output_queued(Device& dev);
    void device_wake_changed();

private:
    void run_timers();
    void refresh_listeners();
    void unaddress_all();
    void trace_cmd(uint8_t b, bool ok);
    // The trace text of a data byte the controller sends; the word after
    // PASSWORD is shown as hidden bytes, so a trace file never holds the
    // DUT's calibration password.
    std::string trace_sent(uint8_t b, bool eoi);

    int number_;
    std::vector<Device*> devices_;
    std::vector<std::unique_ptr<Device>> owned_;
    std::vector<Device*> listeners_;
    Device* talker_ = nullptr;
    BusController* controller_ = nullptr;
    Trace* trace_ = nullptr;
    std::string sent_tail_;        // the last letters sent in this message, upper case
    bool hiding_ = false;          // inside the password's argument
    int controller_address_ = 30;
    bool atn_ = false;
    bool ifc_ = false;
    bool ren_ = false;
    bool spe_ = false;
    bool srq_line_ = false;
    int64_t next_wake_ = std::numeric_limits<int64_t>::max();
};

}  // namespace sim
