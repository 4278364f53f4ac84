// Taking boards off line.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

int16_t gpib_offline(int16_t board_handle) {
    const int b = gpib::board_of_handle(board_handle);
    if (b < 0) return static_cast<int16_t>(GPIB_ERROR);
    return gpib::gpib_init_board(b, 0);
}

int gpib_close_all() {
    gpib_offline(-1);
    gpib_offline(-2);
    gpib_offline(-3);
    return 0;
}
