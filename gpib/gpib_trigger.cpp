// Group execute trigger.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

int16_t gpib_trigger(int16_t designator) {
    using namespace gpib;
    const uint8_t get = 0x08;
    if (designator < 0) {
        const int b = board_of_handle(designator);
        if (b < 0) return static_cast<int16_t>(GPIB_ERROR);
        gpib_command(designator, &get, 1);
        return status_of(g_board[b]);
    }
    const int b = decode(designator).board;
    if (address_listener(designator) == 0) gpib_command(static_cast<int16_t>(-1 - b), &get, 1);
    return status_of(g_board[b]);
}
