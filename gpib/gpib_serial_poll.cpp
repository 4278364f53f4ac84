// Serial poll.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

int16_t gpib_serial_poll(int16_t address, int16_t* status) {
    using namespace gpib;
    *status = -1;
    const Address a = decode(address);
    BoardSlot& s = g_board[a.board];
    const int16_t handle = static_cast<int16_t>(-1 - a.board);
    // A word that names no device would put bytes on the bus that are no
    // poll (a talk address that is none, a secondary address taken as a
    // command): it fails as addressing does.
    if (refuse_bad_address(s, a)) return status_of(s);
    // The one-byte read below ends on the EOS byte of the current settings.
    const uint8_t poll[5] = {0x3F, static_cast<uint8_t>(0x20 + s.own), 0x18,
                             static_cast<uint8_t>(0x40 + a.primary), static_cast<uint8_t>(a.sad)};
    gpib_command(handle, poll, a.sad != 0 ? 5 : 4);
    uint16_t kept = s.status;

    uint8_t byte[2] = {0, 0};
    const int n = gpib_read_data(a.board, byte, 1);
    kept |= s.status;
    *status = n < 0 ? -1 : byte[0];

    const uint8_t done[2] = {0x19, 0x5F};  // SPD, UNT
    gpib_command(handle, done, 2);
    s.status |= kept;
    return status_of(s);
}
