// One DMA chunk on the 8237.
#include "gpib/gpib_internal.h"
#include "platform/clock.h"

namespace gpib {

namespace {

const uint16_t kPagePort[4] = {0x87, 0x83, 0x81, 0x82};

// Stops the channel if a break strikes in the middle of a transfer.
struct DmaStop {
    BoardSlot& s;
    int c;
    bool armed = true;
    ~DmaStop() {
        if (!armed) return;
        plat::outb(0x0A, static_cast<uint8_t>(4 + c));
        wr(s, IMR2, 0x00);
        plat::enable_interrupts();
    }
};

}  // namespace

uint16_t dma_chunk(BoardSlot& s, uint32_t bus, uint32_t len, bool to_memory, bool& end) {
    const int c = s.dma;
    const uint8_t cmask = static_cast<uint8_t>(4 + c);
    const uint16_t n1 = static_cast<uint16_t>(len - 1);
    end = false;
    DmaStop stop{s, c};

    if (to_memory) (void)plat::inb(0x08);  // clears the terminal-count bits
    plat::outb(0x0A, cmask);
    plat::disable_interrupts();
    plat::outb(0x0C, 0);
    plat::outb(static_cast<uint16_t>(2 * c), static_cast<uint8_t>(bus));
    plat::outb(static_cast<uint16_t>(2 * c), static_cast<uint8_t>(bus >> 8));
    plat::outb(static_cast<uint16_t>(2 * c + 1), static_cast<uint8_t>(n1));
    plat::outb(static_cast<uint16_t>(2 * c + 1), static_cast<uint8_t>(n1 >> 8));
    plat::enable_interrupts();
    plat::outb(kPagePort[c], static_cast<uint8_t>(bus >> 16));
    plat::outb(0x0B, static_cast<uint8_t>((to_memory ? 0x44 : 0x48) + c));
    wr(s, IMR2, to_memory ? 0x10 : 0x20);
    if (!time_up()) plat::outb(0x0A, static_cast<uint8_t>(c));

    for (;;) {
        const bool tc = (plat::inb(0x08) & (1 << c)) != 0;
        if (to_memory) {
            // END ends the chunk once its byte has gone to memory. Looked at
            // even after terminal count, as the chunk's last byte may have
            // carried it. With a byte still waiting in the data register
            // (fresh DI) END belongs to that byte, which is read last.
            const uint8_t v = rd(s, ISR1);
            s.isr1 |= v;
            if ((s.isr1 & ISR1_END) && !(v & ISR1_DI)) {
                s.isr1 &= ~(ISR1_END | ISR1_DI);
                end = true;
                break;
            }
        }
        if (tc || time_up()) break;
        plat::poll_pause();
    }

    plat::outb(0x0A, cmask);
    if (!to_memory) wr(s, IMR2, 0x00);
    plat::disable_interrupts();
    plat::outb(0x0C, 0);
    const uint16_t lo = plat::inb(static_cast<uint16_t>(2 * c + 1));
    const uint16_t hi = plat::inb(static_cast<uint16_t>(2 * c + 1));
    plat::enable_interrupts();
    stop.armed = false;
    return static_cast<uint16_t>(n1 - static_cast<uint16_t>(lo | (hi << 8)));
}

}  // namespace gpib
