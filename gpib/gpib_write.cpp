// Data writes: gpib_write_data, gpib_write, gpib_write_string.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

namespace {

// Writes one byte by programmed I/O and waits for DO or ERR (or time);
// false on ERR.
bool put_byte(BoardSlot& s, uint8_t b) {
    s.isr1 &= ~ISR1_DO;
    wr(s, DATA, b);
    wait_isr1(s, ISR1_DO | ISR1_ERR);
    if (s.isr1 & ISR1_ERR) {
        s.isr1 &= ~ISR1_ERR;
        s.status |= 0xA000;
        return false;
    }
    s.isr1 &= ~ISR1_DO;
    return true;
}

}  // namespace

int gpib_write_data(int board, const uint8_t* buf, int count) {
    BoardSlot& s = g_board[board];
    if (!bring_online(board)) return -1;
    g_count = 0;
    wr(s, AUXMR, 0x10);  // standby: ATN released
    if (count <= 0) return 0;
    if (count > 0xFFFF) {  // more than one transfer count can hold
        s.status |= 0x8000;
        return -1;
    }
    timer_start();

    if (count > 1) {
        std::optional<plat::DmaMapping> map;
        if (s.dma > 0) map.emplace(const_cast<uint8_t*>(buf), static_cast<size_t>(count));
        if (map && map->bus()) {
            const uint32_t bus = *map->bus();
            const uint32_t total = static_cast<uint32_t>(count - 1);
            const uint32_t first = first_chunk(bus, total);
            bool end;
            g_count = static_cast<uint16_t>(g_count + dma_chunk(s, bus, first, false, end));
            if (first < total)
                g_count = static_cast<uint16_t>(g_count + dma_chunk(s, bus + first, total - first, false, end));
            wait_isr1(s, ISR1_DO | ISR1_ERR);
            if (s.isr1 & ISR1_ERR) {
                s.isr1 &= ~ISR1_ERR;
                s.status |= 0xA000;
            }
            s.isr1 &= ~ISR1_DO;
            if (s.status & 0x8000) return -1;
        } else {
            for (int i = 0; i < count - 1; ++i) {
                if (!put_byte(s, buf[i])) break;
                ++g_count;
            }
            if (s.status & 0x8000) return -1;
        }
    }

    // The last data byte and the terminator all go out even when one of them
    // finds no listener; the error shows in the status word at the end.
    const Current& cur = g_current;
    uint8_t final_byte = buf[count - 1];
    if (cur.append) {
        if (put_byte(s, final_byte)) ++g_count;
        if (cur.terminator == 'N') {
            put_byte(s, 0x0D);
            final_byte = 0x0A;
        } else {
            final_byte = cur.terminator;
        }
    }
    if (cur.eoi) wr(s, AUXMR, 0x06);
    if (put_byte(s, final_byte) && !cur.append) ++g_count;

    gpib_status(board);
    if (time_up()) s.status |= 0xC000;
    return s.status & 0x8000 ? -1 : g_count;
}

}  // namespace gpib

int gpib_write(int16_t designator, const void* buf, int count) {
    if (gpib::address_listener(designator) < 0) return -1;
    return gpib::gpib_write_data(gpib::decode(designator).board, static_cast<const uint8_t*>(buf), count);
}

int gpib_write_string(std::string_view text, int16_t designator) {
    if (gpib_write(designator, text.data(), static_cast<int>(text.size())) < 0) return 0;
    return text.empty() ? 0 : static_cast<unsigned char>(text.back());
}
