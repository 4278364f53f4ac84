// init_dut: the DUT's known state before a sequence and before every test.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "testlib/init_dut.h"

#include <cstdio>

#include "console/console.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "gpib/dutgpib.h"
#include "gpib/dutio.h"
#include "testlib/testmalloc.h"

// Status reports of the DUT's own calibration and self-test runs, which come
// while no procedure waits for them.
const int16_t kInitDutIgnore[] = {212, 300, 541, 543, 547, 548, 549, -1};

namespace {
constexpr int kRstTimeout = 30;       // seconds for "*RST;*OPC"
constexpr int kFlushLimit = 50;

int fail_after_wait(const char* text) {
    if (text) post_error(text);
    DutSrqNOK();
    return -1;
}
}  // namespace

int FLUSH_SRQS() {
    for (int i = 0; i < kFlushLimit; ++i) {
        int16_t event = -1;
        const int16_t v = DutWait(&event, 1);
        if (v < 0) return -1;
        if (v == 0) return 0;
    }
    post_error("TEST ERROR->FLUSH_SRQS()->GPIB COMM FAILURE.");
    return -1;
}

int init_dut() {
    show_title("Initializing DUT");
    dut_bus_clear();
    dut_bus_clear();
    if (DutIgnore(kInitDutIgnore) != 0) return -1;

    char reply[DUT_STATUS_REPLY];
    if (DutSrqOK() != 0 || DutWrite("DESE 255;*ESE 255;*SRE 32") < 0 || DutWrite("HEADER OFF") < 0 ||
        DutWrite("*esr?") < 0 || DutRead(reply, sizeof reply) < 0)
        return -1;

    if (DutWrite("*RST;*OPC") < 0) return fail_after_wait(nullptr);
    int16_t event = -1;
    if (DutWait(&event, kRstTimeout) < 0) return fail_after_wait(nullptr);
    if (event == -1) return fail_after_wait("TEST ERROR->(init_dut) TIMED OUT DURING INIT");
    if (event != DUT_EVENT_OPERATION_COMPLETE) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "TEST ERROR->(init_dut) UNEXPECTED EVENT DURING INIT <%d>", event);
        return fail_after_wait(buf);
    }

    if (DutWrite("DATA:START 1;STOP 500;WIDTH 1") < 0) return -1;
    sleep_secs(2);
    if (FLUSH_SRQS() != 0) return -1;
    DutSrqNOK();
    free_test_memory();
    clear_title();
    return 0;
}
