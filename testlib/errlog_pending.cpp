// The DUT error-log checks are not written yet; they fail with a message
// saying so. Their own module replaces this file.
#include "executive/os_err.h"
#include "testlib/errlog.h"

int16_t errlog_check(const char*) {
    post_error("TEST ERROR->(errlog_check) DUT ERROR-LOG CHECK IS NOT BUILT YET");
    return -1;
}

int16_t errlog_reset(int16_t) {
    post_error("TEST ERROR->(errlog_reset) DUT ERROR-LOG CHECK IS NOT BUILT YET");
    return -1;
}
