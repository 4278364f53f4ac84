// Device settings of one address.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

int gpib_configure(int16_t address, uint8_t terminator, uint8_t eos, int append, int eoi, int eos_end) {
    using namespace gpib;
    const Address a = decode(address);
    if (!a.has_entry) return -1;
    DeviceSettings& d = g_board[a.board].dev[a.primary];
    d.flags = 0;
    if (append == 0) d.flags |= NO_APPEND;
    if (eoi == 0) d.flags |= NO_EOI;
    if (eos_end != 0) d.flags |= EOS_END;
    d.terminator = terminator;
    d.eos = eos;
    load_talker_settings(a.board, a.primary);
    load_listener_settings(a.board, a.primary);
    return 0;
}
