// A controller on a simulated bus for the instrument models' own tests: it
// addresses, writes, reads, polls and triggers at the level of whole
// messages, without a GPIB board.
//
//   sim::Bus bus(0);
//   bus.attach(*dmm);
//   sim::BusProbe probe(bus);
//   probe.write(22, "F1R3T3");
//   std::optional<std::string> r = probe.read(22);   // nullopt: nothing came in time
//   int stb = probe.poll(22);                        // -1: no status byte
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "sim/bus.h"

namespace sim {

class BusProbe {
public:
    explicit BusProbe(Bus& bus) : bus_(bus) { bus_.set_ren(true); }

    // The message with EOI on its last byte (a LF added as the drivers send it).
    bool write(int addr, std::string_view text) {
        address(addr, true);
        const std::string m = std::string(text) + "\n";
        bool ok = true;
        for (size_t i = 0; i < m.size(); ++i) ok = bus_.send(static_cast<uint8_t>(m[i]), i + 1 == m.size()) && ok;
        unaddress();
        return ok;
    }

    // One reply up to EOI, waiting as long as `timeout_s` of program time.
    std::optional<std::string> read(int addr, double timeout_s = 5) {
        address(addr, false);
        std::string got;
        const int64_t end = plat::clock_us() + static_cast<int64_t>(timeout_s * 1e6);
        for (;;) {
            bus_.service_timers();
            uint8_t b = 0;
            bool eoi = false;
            if (bus_.peek(b, eoi)) {
                bus_.take();
                got.push_back(static_cast<char>(b));
                if (eoi) break;
                continue;
            }
            if (plat::clock_us() >= end) {
                unaddress();
                return std::nullopt;
            }
            plat::sleep_us(1000);
        }
        unaddress();
        return got;
    }

    // Writes the query and reads its reply.
    std::optional<std::string> query(int addr, std::string_view text, double timeout_s = 5) {
        if (!write(addr, text)) return std::nullopt;
        return read(addr, timeout_s);
    }

    // The status byte of a serial poll, -1 when none came.
    int poll(int addr) {
        bus_.service_timers();
        cmd(0x3F);
        cmd(0x18);
        cmd(static_cast<uint8_t>(0x40 + addr));
        bus_.set_atn(false);
        uint8_t b = 0;
        bool eoi = false;
        int stb = -1;
        if (bus_.peek(b, eoi)) {
            bus_.take();
            stb = b;
        }
        cmd(0x19);
        cmd(0x5F);
        return stb;
    }

    // Polls until the status byte has one of `bits` or the time is up; the
    // last byte read.
    int wait_status(int addr, uint8_t bits, double timeout_s = 5) {
        const int64_t end = plat::clock_us() + static_cast<int64_t>(timeout_s * 1e6);
        int stb = poll(addr);
        while ((stb < 0 || !(stb & bits)) && plat::clock_us() < end) {
            plat::sleep_us(10000);
            stb = poll(addr);
        }
        return stb;
    }

    void trigger(int addr) {
        address(addr, true);
        cmd(0x08);
        unaddress();
    }

    void clear(int addr) {
        address(addr, true);
        cmd(0x04);
        unaddress();
    }

    // Lets program time pass with the bus's timers running.
    void wait(double seconds) {
        plat::sleep_us(static_cast<int64_t>(seconds * 1e6));
        bus_.service_timers();
    }

private:
    void cmd(uint8_t b) {
        bus_.set_atn(true);
        bus_.command(b);
    }
    void address(int addr, bool listen) {
        cmd(0x5F);
        cmd(0x3F);
        cmd(static_cast<uint8_t>(listen ? 0x20 + addr : 0x40 + addr));
        bus_.set_atn(false);
    }
    void unaddress() {
        cmd(0x5F);
        cmd(0x3F);
        bus_.set_atn(false);
    }

    Bus& bus_;
};

}  // namespace sim
