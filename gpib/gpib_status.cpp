// Status refresh and gpib_board_status.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

int16_t gpib_status(int board) {
    BoardSlot& s = g_board[board];
    (void)rd(s, ISR2);
    const uint8_t adsr = rd(s, ADSR);
    uint8_t v;
    if ((adsr & 0x42) == 0x40) {
        wr(s, ADMR, 0x01);
        wr(s, ADMR, 0x31);
        v = rd(s, ISR2);
    } else {
        wr(s, SPMR, 0x40);
        wr(s, SPMR, 0x00);
        v = rd(s, ISR2) ^ 0x40;
    }
    if (v & 0x40) {
        s.status |= 0x0001;
    } else {
        s.status &= ~0x0001;
    }
    return status_of(s);
}

}  // namespace gpib

int16_t gpib_board_status(int16_t board_handle) {
    using namespace gpib;
    const int b = board_of_handle(board_handle);
    if (b < 0) return static_cast<int16_t>(GPIB_ERROR);
    BoardSlot& s = g_board[b];
    if (s.dma == -1) bring_online(b);
    const int16_t v = gpib_status(b);
    s.status = 0;
    return v;
}
