// Bringing a board on line: initialisation with power-on, REN, IFC.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

namespace {
void counted_delay() {
    volatile int n = 0;
    for (int i = 0; i < 100; ++i) n = i;
    (void)n;
}
}  // namespace

bool bring_online(int board) {
    if (g_board[board].dma == -1) gpib_online(static_cast<int16_t>(-1 - board));
    return g_board[board].status < 0x8000;
}

}  // namespace gpib

int16_t gpib_online(int16_t designator) {
    using namespace gpib;
    if (designator >= 0) return static_cast<int16_t>(gpib_write(designator, "*RST", 4));
    const int b = board_of_handle(designator);
    if (b < 0) return static_cast<int16_t>(GPIB_ERROR);
    BoardSlot& s = g_board[b];
    gpib_init_board(b, 1);
    if (s.refused) return static_cast<int16_t>(s.status);
    counted_delay();
    wr(s, AUXMR, 0x1F);  // REN
    wr(s, AUXMR, 0x1E);  // IFC
    counted_delay();
    wr(s, AUXMR, 0x16);
    return status_of(s);
}
