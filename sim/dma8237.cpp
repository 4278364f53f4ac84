#include "sim/dma8237.h"

#include <algorithm>
#include <string>

namespace sim {

void DmaMemory::place(void* p, size_t len, uint32_t bus) {
    unplace(p);
    regions_.push_back(Region{bus & 0xFFFFFF, len, static_cast<uint8_t*>(p), true});
    cache_len_ = 0;
}

void DmaMemory::unplace(void* p) {
    regions_.erase(std::remove_if(regions_.begin(), regions_.end(),
                                  [p](const Region& r) { return r.ptr == p; }),
                   regions_.end());
    cache_len_ = 0;
}

uint32_t DmaMemory::map(void* p, size_t len) {
    uint8_t* q = static_cast<uint8_t*>(p);
    for (const Region& r : regions_) {
        if (r.placed && q >= r.ptr && q + len <= r.ptr + r.len)
            return r.bus + static_cast<uint32_t>(q - r.ptr);
    }
    bool any_mapped = false;
    for (const Region& r : regions_) any_mapped = any_mapped || !r.placed;
    if (!any_mapped) next_ = 0x10000;
    if (next_ + len > 0x1000000) next_ = 0x10000;
    const uint32_t bus = next_;
    next_ = static_cast<uint32_t>((next_ + len + 15) & ~size_t{15});
    regions_.push_back(Region{bus, len, q, false});
    cache_len_ = 0;
    return bus;
}

void DmaMemory::unmap(void* p) {
    regions_.erase(std::remove_if(regions_.begin(), regions_.end(),
                                  [p](const Region& r) { return !r.placed && r.ptr == p; }),
                   regions_.end());
    cache_len_ = 0;
}

uint8_t* DmaMemory::lookup(uint32_t bus) {
    // Newest first: a buffer mapped for this transfer wins over older ones.
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it) {
        if (bus - it->bus < it->len) {
            cache_bus_ = it->bus;
            cache_len_ = it->len;
            cache_ptr_ = it->ptr;
            return it->ptr + (bus - it->bus);
        }
    }
    return nullptr;
}

namespace {
int page_channel(uint16_t port) {
    switch (port) {
        case 0x87: return 0;
        case 0x83: return 1;
        case 0x81: return 2;
        case 0x82: return 3;
        default: return -1;
    }
}
}  // namespace

uint8_t Dma8237::read(uint16_t port) {
    if (port >= 0x80) {
        const int c = page_channel(port);
        return c >= 0 ? ch_[c].page : pages_[port & 15];
    }
    if (port < 8) {
        const Channel& ch = ch_[port >> 1];
        const uint16_t v = (port & 1) ? ch.count : ch.addr;
        const uint8_t b = flipflop_ ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
        flipflop_ = !flipflop_;
        return b;
    }
    if (port == 0x08) {
        const uint8_t v = status_;
        status_ &= 0xF0;
        return v;
    }
    return 0xFF;
}

void Dma8237::write(uint16_t port, uint8_t v) {
    if (port >= 0x80) {
        const int c = page_channel(port);
        if (c >= 0) ch_[c].page = v; else pages_[port & 15] = v;
        return;
    }
    if (port < 8) {
        Channel& ch = ch_[port >> 1];
        uint16_t& base = (port & 1) ? ch.base_count : ch.base_addr;
        uint16_t& cur = (port & 1) ? ch.count : ch.addr;
        if (flipflop_) {
            base = static_cast<uint16_t>((base & 0x00FF) | (v << 8));
        } else {
            base = static_cast<uint16_t>((base & 0xFF00) | v);
        }
        cur = base;
        ch.stopped = false;
        flipflop_ = !flipflop_;
        return;
    }
    switch (port) {
        case 0x08: command_ = v; break;
        case 0x0A: ch_[v & 3].masked = (v & 4) != 0; break;
        case 0x0B: ch_[v & 3].mode = v; break;
        case 0x0C: flipflop_ = false; break;
        case 0x0D:
            for (Channel& ch : ch_) ch.masked = true;
            flipflop_ = false;
            status_ = 0;
            command_ = 0;
            break;
        case 0x0E:
            for (Channel& ch : ch_) ch.masked = false;
            break;
        case 0x0F:
            for (int c = 0; c < 4; ++c) ch_[c].masked = (v >> c) & 1;
            break;
        default: break;
    }
}

void Dma8237::put(int c, uint8_t b) {
    Channel& ch = ch_[c];
    if (uint8_t* m = mem_.at((uint32_t{ch.page} << 16) | ch.addr)) *m = b;
    step(c);
}

uint8_t Dma8237::get(int c) {
    Channel& ch = ch_[c];
    const uint8_t* m = mem_.at((uint32_t{ch.page} << 16) | ch.addr);
    const uint8_t b = m ? *m : 0xFF;
    step(c);
    return b;
}

void Dma8237::step(int c) {
    Channel& ch = ch_[c];
    const bool decrement = (ch.mode & 0x20) != 0;
    const uint16_t was = ch.addr;
    ch.addr = static_cast<uint16_t>(decrement ? ch.addr - 1 : ch.addr + 1);
    if (ch.count-- == 0) {
        status_ |= static_cast<uint8_t>(1 << c);
        if (ch.mode & 0x10) {  // auto-initialise
            ch.addr = ch.base_addr;
            ch.count = ch.base_count;
        } else {
            ch.masked = true;
        }
        return;
    }
    if ((!decrement && was == 0xFFFF) || (decrement && was == 0)) {
        ch.stopped = true;
        if (trace_ && trace_->on()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "dma ch%d stopped at the end of 64 KiB page %02X, %u bytes left",
                          c, ch.page, unsigned{ch.count} + 1);
            trace_->text(buf);
        }
    }
}

}  // namespace sim
