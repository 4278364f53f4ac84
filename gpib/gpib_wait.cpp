// The wait on ISR1 bits that transfers share.
#include "gpib/gpib_internal.h"
#include "platform/clock.h"

namespace gpib {

bool wait_isr1(BoardSlot& s, uint8_t bits) {
    for (;;) {
        s.isr1 |= rd(s, ISR1);
        if (s.isr1 & bits) return true;
        if (time_up()) return false;
        plat::poll_pause();
    }
}

}  // namespace gpib
