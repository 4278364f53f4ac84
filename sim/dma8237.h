// Emulation of the Intel 8237 DMA controller (channels 0-3, single
// transfers) and of the memory it reaches.
//
// Ports: address 2c and count 2c+1 through the byte-pointer flip-flop
// (cleared by a write to 0x0C), status 0x08 (terminal count bits, cleared on
// read), single mask 0x0A, mode 0x0B, master clear 0x0D, clear masks 0x0E,
// all masks 0x0F; page registers 0x87, 0x83, 0x81, 0x82 for channels 0-3.
// Terminal count comes when the count passes zero; the channel then masks
// itself. The address counts within its 64 KiB page and never carries into
// the page register: a transfer that reaches the end of the page stops there
// (where a real controller would wrap to the page's start), and the trace
// says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/trace.h"

namespace sim {

// Host memory at 24-bit bus addresses.
class DmaMemory {
public:
    // Maps `len` bytes at `p` at the bus address `bus` (a test places a buffer
    // where it wants it). A placed region stays until unplace().
    void place(void* p, size_t len, uint32_t bus);
    void unplace(void* p);
    // The driver's mapping: a region placed to cover the buffer, else the next
    // free bus address (16-byte aligned).
    uint32_t map(void* p, size_t len);
    void unmap(void* p);
    // Host byte at a bus address, or nullptr when nothing is mapped there.
    uint8_t* at(uint32_t bus) {
        if (bus - cache_bus_ < cache_len_) return cache_ptr_ + (bus - cache_bus_);
        return lookup(bus);
    }

private:
    struct Region {
        uint32_t bus;
        size_t len;
        uint8_t* ptr;
        bool placed;
    };
    uint8_t* lookup(uint32_t bus);
    std::vector<Region> regions_;
    uint32_t next_ = 0x10000;
    uint32_t cache_bus_ = 0;
    size_t cache_len_ = 0;
    uint8_t* cache_ptr_ = nullptr;
};

class Dma8237 {
public:
    explicit Dma8237(DmaMemory& mem) : mem_(mem) {}
    void set_trace(Trace* t) { trace_ = t; }

    static bool is_port(uint16_t port) { return port < 0x10 || (port >= 0x80 && port < 0x90); }
    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t v);

    // Channel c is unmasked and programmed to move data to memory (device to
    // memory) or from memory.
    bool to_memory(int c) const { return active(c) && ((ch_[c].mode >> 2) & 3) == 1; }
    bool from_memory(int c) const { return active(c) && ((ch_[c].mode >> 2) & 3) == 2; }
    // One transfer on channel c.
    void put(int c, uint8_t b);
    uint8_t get(int c);

    // For tests.
    uint16_t address(int c) const { return ch_[c].addr; }
    uint16_t count(int c) const { return ch_[c].count; }
    uint8_t page(int c) const { return ch_[c].page; }
    bool masked(int c) const { return ch_[c].masked; }
    bool stopped_at_page_end(int c) const { return ch_[c].stopped; }

private:
    struct Channel {
        uint16_t base_addr = 0, addr = 0, base_count = 0, count = 0;
        uint8_t page = 0, mode = 0;
        bool masked = true, stopped = false;
    };
    bool active(int c) const { return !ch_[c].masked && !ch_[c].stopped; }
    void step(int c);

    DmaMemory& mem_;
    Trace* trace_ = nullptr;
    Channel ch_[4];
    bool flipflop_ = false;
    uint8_t status_ = 0;
    uint8_t command_ = 0;
    uint8_t pages_[16] = {};
};

}  // namespace sim
