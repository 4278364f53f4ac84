// Device clear (SDC) and bus clear (DCL).
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

int16_t gpib_clear(int16_t designator) {
    using namespace gpib;
    if (designator < 0) {
        const int b = board_of_handle(designator);
        if (b < 0) return static_cast<int16_t>(GPIB_ERROR);
        const uint8_t dcl = 0x14;
        gpib_command(designator, &dcl, 1);
        return status_of(g_board[b]);
    }
    const int b = decode(designator).board;
    if (address_listener(designator) == 0) {
        const uint8_t sdc = 0x04;
        gpib_command(static_cast<int16_t>(-1 - b), &sdc, 1);
    }
    return status_of(g_board[b]);
}
