// The tick wait of the driver frame, here until the instrument layer has it.
#include <cstdint>

#include "platform/clock.h"
#include "testlib/dut_helpers.h"

void wait_ms(int ms) {
    // n + 1 changes of the tick count, n = ms / 55 rounded up.
    const int n = ms > 0 ? (ms + 54) / 55 : 0;
    uint32_t last = plat::bios_ticks();
    for (int changes = 0; changes < n + 1;) {
        plat::poll_pause();
        const uint32_t now = plat::bios_ticks();
        if (now != last) {
            ++changes;
            last = now;
        }
    }
}
