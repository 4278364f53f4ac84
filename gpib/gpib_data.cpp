// The driver's state: the board slots and the driver-wide values.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

BoardSlot g_board[kBoards];
int32_t g_time_limit = 30000;
int32_t g_timer_start = 0;
uint16_t g_count = 0;
Current g_current;

int board_of_handle(int16_t handle) {
    if (handle >= 0 || handle < -kBoards) return -1;
    return -1 - handle;
}

Address decode(int16_t address) {
    Address a{};
    const int low = static_cast<int8_t>(address & 0xFF);
    a.sad = static_cast<int8_t>((address >> 8) & 0xFF);
    a.board = low / 100;
    a.primary = low % 100;
    if (a.board < 0) {
        // -128..-100 (128..156 unsigned) name no board; they are taken as the
        // bad addresses past the end of board 1 that they look like.
        a.board = 1;
        a.primary = -1;
    }
    a.has_entry = a.primary >= 0 && a.primary <= 30;
    a.bad_primary = a.primary < 0 || a.primary > 29;
    return a;
}

}  // namespace gpib

void gpib_set_timeout(int32_t ms) { gpib::g_time_limit = ms; }
