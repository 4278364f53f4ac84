// The DUT's set-up and serial-number entry are not written yet; each fails
// with a message saying so. Their own modules replace this file.
#include "executive/os_err.h"
#include "testlib/get_sn.h"
#include "testlib/setup_dut.h"

int16_t setup_dut() {
    post_error("TEST_ERROR ->(SETUP_DUT) DUT TURN-ON AND SET-UP IS NOT BUILT YET");
    return -1;
}

int16_t get_sn() {
    post_error("TEST_ERROR ->(GET_SN) SERIAL NUMBER ENTRY IS NOT BUILT YET");
    return -1;
}
