// Placeholder until the DUT command helpers and the driver frame's wait are
// built: every DUT exchange fails with a text that says so. Their owners
// replace this file.
#include <string>

#include "executive/os_err.h"
#include "platform/clock.h"
#include "testlib/dut_helpers.h"

namespace {
int not_built(const char* name) {
    post_error(std::string("TEST ERROR->(") + name + ") DUT HELPERS NOT BUILT YET");
    return -1;
}
}  // namespace

int read_dut_immed(const char*, double*, const char*, const char*) { return not_built("read_dut_immed"); }
int read_dut_str(const char*, std::string*) { return not_built("read_dut_str"); }
int read_preamble() { return not_built("read_preamble"); }
int parsepreamble(const char*, double*) { return not_built("parsepreamble"); }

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
