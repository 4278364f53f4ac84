// Addressing talkers and listeners.
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

void load_talker_settings(int board, int primary) {
    const DeviceSettings& d = g_board[board].dev[primary];
    g_current.eos = d.eos;
    g_current.eos_end = (d.flags & EOS_END) != 0;
}

void load_listener_settings(int board, int primary) {
    const DeviceSettings& d = g_board[board].dev[primary];
    g_current.terminator = d.terminator;
    g_current.append = !(d.flags & NO_APPEND);
    g_current.eoi = !(d.flags & NO_EOI);
}

bool refuse_bad_address(BoardSlot& s, const Address& a) {
    // TAD must lie in 0x40..0x5D, LAD in 0x20..0x3D: primary 0..29; a
    // secondary address byte is 0x60 (secondary 0) or above.
    if (a.bad_primary) {
        s.status |= GPIB_ERROR | GPIB_BAD_PAD;
        return true;
    }
    if (a.sad != 0 && a.sad < 0x60) {
        s.status |= GPIB_ERROR | GPIB_BAD_SAD;
        return true;
    }
    return false;
}

namespace {

// Checks the address, fills UNL/MLA/TAD/SAD (talker) or MTA/UNL/LAD/SAD
// (listener) and sends it.
int address(int16_t designator, bool talker) {
    const Address a = decode(designator);
    BoardSlot& s = g_board[a.board];
    if (a.has_entry) {
        if (talker) {
            load_talker_settings(a.board, a.primary);
        } else {
            load_listener_settings(a.board, a.primary);
        }
    }
    const uint8_t own = static_cast<uint8_t>(s.own);
    uint8_t t[4];
    if (talker) {
        t[0] = 0x3F;
        t[1] = static_cast<uint8_t>(0x20 + own);
        t[2] = static_cast<uint8_t>(0x40 + a.primary);
    } else {
        t[0] = static_cast<uint8_t>(0x40 + own);
        t[1] = 0x3F;
        t[2] = static_cast<uint8_t>(0x20 + a.primary);
    }
    t[3] = static_cast<uint8_t>(a.sad);
    if (refuse_bad_address(s, a)) return -1;
    const int n = a.sad != 0 ? 4 : 3;
    return gpib_command(static_cast<int16_t>(-1 - a.board), t, n) < 0 ? -1 : 0;
}

}  // namespace

int address_talker(int16_t designator) { return address(designator, true); }
int address_listener(int16_t designator) { return address(designator, false); }

}  // namespace gpib
