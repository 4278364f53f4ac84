// Interface command bytes with ATN.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"
#include "platform/clock.h"

int gpib_command(int16_t board_handle, const void* bytes, int count) {
    using namespace gpib;
    const int b = board_of_handle(board_handle);
    if (b < 0) return -1;
    BoardSlot& s = g_board[b];
    s.status &= 0x00FF;
    if (!bring_online(b)) return -1;

    wr(s, AUXMR, 0x11);  // take control: ATN
    g_count = 0;
    timer_start();
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    bool srq = false, err = false, waiting = true;
    for (int i = 0; i < count; ++i) {
        wr(s, DATA, p[i]);
        ++g_count;
        while (waiting) {
            const uint8_t isr2 = rd(s, ISR2);
            if (isr2 & ISR2_SRQI) srq = true;
            if (isr2 & ISR2_CO) break;
            s.isr1 |= rd(s, ISR1);
            if (s.isr1 & ISR1_ERR) {
                s.isr1 &= ~ISR1_ERR;
                err = true;
                waiting = false;
                break;
            }
            if (time_up()) {
                waiting = false;
                break;
            }
            plat::poll_pause();
        }
    }
    // The bytes written without waiting latched errors of their own: they
    // belong to this command, not to the next transfer that reads ISR1.
    if (!waiting) s.isr1 |= rd(s, ISR1) & ~ISR1_ERR;
    if (srq) s.status |= 0x0001;
    if (time_up()) s.status |= 0xC000;
    if (err) s.status |= 0xA000;
    return s.status & 0x8000 ? -1 : g_count;
}
