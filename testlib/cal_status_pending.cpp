// Calibration-status tracking is not written yet; both ends of a sequence
// fail with a message saying so. Its own module replaces this file.
#include "executive/os_err.h"
#include "testlib/cal_status.h"

int16_t cal_start() {
    post_error("SEQ_START ERROR->(cal_start) CALIBRATION STATUS IS NOT BUILT YET");
    return -1;
}

int16_t cal_end() {
    post_error("TEST ERROR->(cal_end) CALIBRATION STATUS IS NOT BUILT YET");
    return -1;
}
