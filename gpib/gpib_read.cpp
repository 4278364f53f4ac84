// Data reads: gpib_read_data, gpib_read, gpib_read_string.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

namespace {

// A read that a break cuts short may leave the handshake held off: the next
// read must release it.
struct HoldoffGuard {
    BoardSlot& s;
    bool armed = true;
    ~HoldoffGuard() {
        if (armed) s.holdoff = 1;
    }
};

// Reads bytes by programmed I/O until the transfer count reaches `upto`.
// With `hold_last` the last one is read with the handshake held off. True
// when END came.
bool read_pio(BoardSlot& s, uint8_t* buf, uint32_t upto, bool hold_last) {
    while (g_count < upto) {
        wait_isr1(s, ISR1_DI | ISR1_END);
        const bool end = (s.isr1 & ISR1_END) != 0;
        s.isr1 &= ~ISR1_END;
        if (!(s.isr1 & ISR1_DI)) return end;
        if (hold_last && g_count + 1u == upto) wr(s, AUXMR, 0x81);
        buf[g_count] = rd(s, DATA);
        s.isr1 &= ~ISR1_DI;
        ++g_count;
        if (end) return true;
    }
    return false;
}

}  // namespace

int gpib_read_data(int board, uint8_t* buf, int count) {
    BoardSlot& s = g_board[board];
    if (!bring_online(board)) return -1;
    g_count = 0;
    wr(s, AUXMR, 0x10);  // standby: the talker may send
    if (count == 0) return gpib_status(board);
    if (count < 0 || count > 0xFFFF) {  // more than one transfer count can hold
        s.status |= 0x8000;
        return -1;
    }
    timer_start();
    s.status |= 0x0002;
    wr(s, EOSR, g_current.eos);
    HoldoffGuard guard{s};

    std::optional<plat::DmaMapping> map;
    if (s.dma > 0 && count > 2) map.emplace(buf, static_cast<size_t>(count));
    const bool dma = s.dma > 0 && (count <= 2 || (map && map->bus()));
    const uint32_t bus = map && map->bus() ? *map->bus() : 0;

    const uint32_t total = dma ? static_cast<uint32_t>(count - 1) : static_cast<uint32_t>(count);
    const uint32_t first = dma ? first_chunk(bus, total) : total;
    const uint8_t mode = g_current.eos_end ? 0x86 : 0x82;
    bool end = false;
    uint32_t at = 0;
    for (int chunk = 0; chunk < 2; ++chunk) {
        const uint32_t len = chunk == 0 ? first : total - first;
        if (s.holdoff) {
            wr(s, AUXMR, 0x03);  // finish handshake
            s.holdoff = 0;
        }
        wr(s, AUXMR, mode);
        if (dma && len > 1) {
            g_count = static_cast<uint16_t>(g_count + dma_chunk(s, bus + at, len, true, end));
        } else {
            // With DMA the final byte follows by itself and holds the handshake off;
            // holding it off here too would stop the talker before that byte.
            end = read_pio(s, buf, at + len, !dma);
        }
        s.holdoff = 1;
        at += len;
        if (first == total || end) break;
    }

    if (dma && !end && !time_up()) {
        // The final byte by programmed I/O, when it comes: a wait that timed
        // out leaves only the stale data register, which is no byte.
        wait_isr1(s, ISR1_DI);
        if (s.isr1 & ISR1_DI) {
            wr(s, AUXMR, 0x81);
            buf[g_count] = rd(s, DATA);
            ++g_count;
            if (s.isr1 & ISR1_END) end = true;
        }
        s.isr1 &= ~(ISR1_DI | ISR1_END);
    }

    guard.armed = false;
    if (end) s.status &= ~0x0002;
    gpib_status(board);
    if (time_up()) {
        s.status |= 0xC000;
        if (g_count < count) buf[g_count] = 0;
        return -1;
    }
    if (g_count < count) buf[g_count] = 0;
    return g_count;
}

}  // namespace gpib

int gpib_read(int16_t designator, void* buf, int count) {
    if (gpib::address_talker(designator) < 0) return -1;
    return gpib::gpib_read_data(gpib::decode(designator).board, static_cast<uint8_t*>(buf), count);
}

char* gpib_read_string(char* buf, int count, int16_t designator) {
    const int n = gpib_read(designator, buf, count);
    if (n < 0) {
        buf[0] = '\0';
        return nullptr;
    }
    buf[n < count ? n : count] = '\0';
    return buf;
}
